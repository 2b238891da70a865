#pragma once

#include "DownloadSummary.h"

// Rows for views fed from a fixed list instead of the manager.
inline DownloadSummary viewRow(const juce::String& id, const juce::String& destination, int queueId = 1,
                               int status = DownloadStatus::paused, bool paused = true)
{
    DownloadSummary row;
    row.id = id;
    row.destination = destination;
    row.queueId = queueId;
    row.status = status;
    row.paused = paused;
    row.length = 1000;
    row.maxDownloadRate = -1;
    return row;
}
