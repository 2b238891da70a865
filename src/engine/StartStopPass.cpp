#include "StartStopPass.h"

StartStopPass::StartStopPass(juce::CriticalSection& managerLock, const juce::OwnedArray<Download>& list,
                             QueueSet& queueSet, DownloadStopper& downloadStopper, Owner& listOwner,
                             std::function<juce::int64()> allowedRunning)
    : lock(managerLock), downloads(list), queues(queueSet), stopper(downloadStopper), owner(listOwner),
      maxRunning(std::move(allowedRunning))
{
}

StartStopPass::Hold StartStopPass::holdOf(Download& download)
{
    bool paused = false;
    bool ownSchedule = false;
    int queueId = 0;
    {
        const juce::ScopedLock infoLock(download.infoLock);
        paused = download.info.paused;
        ownSchedule = download.schedule.isEnabledAndNotInPeriod();
        queueId = download.info.queueId;
    }
    if (paused)
        return Hold::paused;

    const juce::ScopedLock scopedLock(lock);
    auto* queue = queues.queueFor(queueId);
    if (queue != nullptr && queue->isPausedNow())
        return Hold::queuePaused;
    if (ownSchedule)
        return Hold::ownSchedule;
    if (queue != nullptr && queue->isOutsideScheduleNow())
        return Hold::queueSchedule;
    return Hold::none;
}

// The one test behind starting a download and stopping a running one for a waiting one.
bool StartStopPass::canStart(Download& download)
{
    const juce::ScopedLock scopedLock(lock);
    if (download.isThreadRunning() || download.isFinished())
        return false;

    juce::String id;
    {
        const juce::ScopedLock infoLock(download.infoLock);
        if (download.info.error != DownloadInfo::noError)
            return false;
        id = download.info.id;
    }
    if (owner.hasWorkWaiting(id))
        return false;
    return holdOf(download) == Hold::none;
}

void StartStopPass::stopWhatShouldNotRun()
{
    juce::Array<Download*> toStop;
    {
        const juce::ScopedLock scopedLock(lock);
        for (auto* download : downloads)
            if (download->isThreadRunning() && holdOf(*download) != Hold::none)
                toStop.add(download);
    }
    // Only this thread deletes downloads, so the pointers stay valid without the lock.
    for (auto* download : toStop)
    {
        if (owner.isExiting())
            return;
        stopper.stop(*download, "Should be stopped");
    }
}

void StartStopPass::enforceConcurrencyLimit()
{
    while (!owner.isExiting())
    {
        const auto allowed = maxRunning();
        Download* lowestRunning = nullptr;
        {
            const juce::ScopedLock scopedLock(lock);
            juce::int64 running = 0;
            for (auto* download : downloads)
                if (download->isThreadRunning())
                {
                    ++running;
                    lowestRunning = download;
                }
            if (running == 0 || running < allowed)
                return;

            bool stopNeeded = running > allowed;
            bool passedRunning = false;
            for (int index = downloads.size(); --index >= 0 && !stopNeeded;)
            {
                auto* download = downloads.getUnchecked(index);
                if (download->isThreadRunning())
                    passedRunning = true;
                else if (passedRunning && canStart(*download))
                    stopNeeded = true;
            }
            if (!stopNeeded)
                return;
        }
        // One that does not stop in time is tried again at the next tick.
        if (!stopper.stop(*lowestRunning, "Too many or higher waiting"))
            return;
    }
}

void StartStopPass::startOneDownload()
{
    const auto allowed = maxRunning();
    const juce::ScopedLock scopedLock(lock);
    juce::int64 running = 0;
    for (auto* download : downloads)
        if (download->isThreadRunning())
            ++running;
    if (running >= allowed)
        return;

    for (auto* download : downloads)
    {
        if (!canStart(*download))
            continue;
        owner.wire(*download);
        download->startThread();
        owner.markChanged();
        return;
    }
}
