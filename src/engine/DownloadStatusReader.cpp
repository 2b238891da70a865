#include "DownloadStatusReader.h"

DownloadStatusReader::DownloadStatusReader(juce::CriticalSection& managerLock, QueueSet& queueSet)
    : lock(managerLock), queues(queueSet)
{
}

DownloadStatus DownloadStatusReader::statusOf(Download& download)
{
    Reading reading;
    // The record is copied straight into the snapshot: a poll of many downloads copies each once.
    auto status = [&reading, &download] {
        const juce::ScopedLock infoLock(download.infoLock);
        reading = read(download);
        return DownloadStatus { reading.status, reading.downloadRate, download.info };
    }();
    status.status = settle(reading);
    return status;
}

juce::Array<DownloadStatus> DownloadStatusReader::statusesOf(const juce::OwnedArray<Download>& downloads)
{
    juce::Array<DownloadStatus> statuses;
    statuses.ensureStorageAllocated(downloads.size());
    for (auto* download : downloads)
        statuses.add(statusOf(*download));
    return statuses;
}

juce::Array<DownloadSummary> DownloadStatusReader::summariesOf(const juce::OwnedArray<Download>& downloads)
{
    juce::Array<DownloadSummary> summaries;
    summaries.ensureStorageAllocated(downloads.size());
    for (auto* download : downloads)
    {
        Reading reading;
        {
            const juce::ScopedLock infoLock(download->infoLock);
            reading = read(*download);
            summaries.add(DownloadSummary(download->info, reading.status, reading.downloadRate));
        }
        if (!reading.settled)
            summaries.getReference(summaries.size() - 1).status = settle(reading);
    }
    return summaries;
}

// Called with the download's infoLock held.
DownloadStatusReader::Reading DownloadStatusReader::read(Download& download)
{
    Reading reading;
    reading.queueId = download.info.queueId;
    if (download.isFinishedLocked())
        reading.status = DownloadStatus::finished;
    else if (download.info.error != DownloadInfo::noError)
        reading.status = DownloadStatus::failed;
    // A download reporting the end of its run is still running here, so the completion path
    // settles its status without the manager lock, which is never taken under an info lock.
    else if (download.isThreadRunning())
    {
        reading.status = DownloadStatus::downloading;
        reading.downloadRate = download.getDownloadRate();
    }
    else if (download.info.paused)
        reading.status = DownloadStatus::paused;
    else
    {
        reading.settled = false;
        reading.ownSchedule = download.schedule.isEnabledAndNotInPeriod();
    }
    return reading;
}

// Called without any download's infoLock held.
int DownloadStatusReader::settle(const Reading& reading)
{
    if (reading.settled)
        return reading.status;

    const juce::ScopedLock scopedLock(lock);
    auto* queue = queues.queueFor(reading.queueId);
    if (queue != nullptr && queue->isPausedNow())
        return DownloadStatus::queuePaused;
    if (reading.ownSchedule)
        return DownloadStatus::scheduled;
    if (queue != nullptr && queue->isOutsideScheduleNow())
        return DownloadStatus::queueScheduled;
    return DownloadStatus::waiting;
}
