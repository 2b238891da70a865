#pragma once

#include "DownloadInfo.h"
#include "DownloadSummary.h"

#include <vector>

// The downloads the views are timed over: mixed statuses, each record with a few headers and a
// chunk table, as a long-used list holds them. Every other file name carries "even", so the
// search text "even" leaves half of the rows, scattered.
class ViewsSeed
{
public:
    static constexpr const char* halfSearchText = "even";

    // The queue whose downloads show as "queue paused".
    static constexpr int pausedQueueId = 2;

    static std::vector<DownloadInfo> makeDownloads(int count, const juce::File& folder);

    // The same rows with one in seven shown as running at a rate (the manager starts nothing in
    // the bench, but painted rows should carry speed and time-left texts too).
    static juce::Array<DownloadSummary> withSomeRunning(juce::Array<DownloadSummary> rows);
};
