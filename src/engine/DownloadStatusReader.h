#pragma once

#include "Download.h"
#include "QueueSet.h"

#include "DownloadStatus.h"
#include "DownloadSummary.h"

#include <juce_core/juce_core.h>

// Reads the status of downloads for the views: finished, failed, downloading and paused come from
// the download's own record; a download that may run otherwise waits, unless its queue is paused,
// its own window is closed or its queue's window is closed (in that order).
//
// Threads and locks: any thread. The download's part is read under its infoLock, the queue's part
// afterwards under the manager's lock (handed in), never the other way round: the completion path
// reads a status with the infoLock held and must not take the manager's lock.
class DownloadStatusReader
{
public:
    DownloadStatusReader(juce::CriticalSection& managerLock, QueueSet& queues);

    // A full snapshot, record included.
    DownloadStatus statusOf(Download& download);
    // Every download's snapshot, in list order; the caller holds the manager's lock.
    juce::Array<DownloadStatus> statusesOf(const juce::OwnedArray<Download>& downloads);
    // Only what the views poll for: no header map, login or chunk table is copied.
    juce::Array<DownloadSummary> summariesOf(const juce::OwnedArray<Download>& downloads);

private:
    // The part of a status that the download's own record decides; settle adds its queue's part.
    struct Reading
    {
        bool settled = true;
        int status = DownloadStatus::paused;
        double downloadRate = 0;
        bool ownSchedule = false;
        int queueId = 0;
    };
    static Reading read(Download& download);
    int settle(const Reading& reading);

    juce::CriticalSection& lock;
    QueueSet& queues;
};
