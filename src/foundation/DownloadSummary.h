#pragma once

#include "DownloadStatus.h"

#include <juce_core/juce_core.h>

// What the download views read of one download, without headers, login or chunk table.
// (Stand-in until the engine's light read lands.)
struct DownloadSummary
{
    juce::String id;
    juce::String destination;
    int queueId = 0;
    int status = DownloadStatus::paused;
    double downloadRate = 0;
    juce::int64 length = 0;
    juce::int64 bytesDone = 0;
    bool paused = false;
    bool needsInfo = false;
    bool canResume = false;
    int error = DownloadInfo::noError;
    int httpErrorCode = 0;
    int maxDownloadRate = 0;
    juce::String schedule;

    static DownloadSummary fromStatus(const DownloadStatus& status)
    {
        DownloadSummary summary;
        const auto& info = status.info;
        summary.id = info.id;
        summary.destination = info.destination;
        summary.queueId = info.queueId;
        summary.status = status.status;
        summary.downloadRate = status.downloadRate;
        summary.length = info.length;
        summary.bytesDone = info.getBytesDone();
        summary.paused = info.paused;
        summary.needsInfo = info.needsInfo;
        summary.canResume = info.canResume;
        summary.error = info.error;
        summary.httpErrorCode = info.httpErrorCode;
        summary.maxDownloadRate = info.maxDownloadRate;
        summary.schedule = info.schedule;
        return summary;
    }
};
