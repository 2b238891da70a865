#pragma once

#include "DownloadStatus.h"

// What the download views read of one download on every poll: the fields they show, filter and
// act on, without the heavy parts of the record (header map, login, chunk table), so that a poll
// of thousands of downloads stays cheap. A value-initialised summary is paused with every number
// 0 and every text empty.
struct DownloadSummary
{
    DownloadSummary() = default;

    // The fields of info, with the status and rate worked out by the download's owner.
    DownloadSummary(const DownloadInfo& info, int status, double downloadRate);

    // Every field equal.
    bool operator==(const DownloadSummary& other) const;
    bool operator!=(const DownloadSummary& other) const;

    juce::String id;
    juce::String destination;
    int queueId = 0;
    int status = DownloadStatus::paused; // a DownloadStatus::Status code
    double downloadRate = 0;             // bytes per second; 0 unless downloading
    juce::int64 length = 0;              // -1 while the size is unknown
    juce::int64 bytesDone = 0;           // the sum of the chunk table
    bool paused = false;
    bool needsInfo = false;
    bool canResume = false;
    int error = DownloadInfo::noError; // a DownloadInfo::Error code
    int httpErrorCode = 0;
    int failureCause = 0; // a FailureCause code
    int maxDownloadRate = 0; // bytes per second, -1 for no limit
    juce::String schedule;   // a Scheduler text, empty for none
};
