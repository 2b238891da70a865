#include "PassPacer.h"

PassPacer::PassPacer(juce::CriticalSection& managerLock, const juce::OwnedArray<Download>& listedDownloads,
                     Owner& listOwner, Timing passTiming, MonotonicClock& clockToUse)
    : lock(managerLock), downloads(listedDownloads), owner(listOwner), timing(passTiming), clock(clockToUse)
{
}

void PassPacer::start()
{
    lastSaveTime = clock.nowMilliseconds();
    lastTickTime = clock.nowMilliseconds();
}

bool PassPacer::isTickDue()
{
    return clock.nowMilliseconds() - lastTickTime >= timing.tickMilliseconds;
}

PassPacer::ListActivity PassPacer::surveyForTick()
{
    activityAtTick = surveyList();
    return activityAtTick;
}

void PassPacer::tickDone()
{
    lastTickTime = clock.nowMilliseconds();
}

bool PassPacer::takeDueSave()
{
    if (clock.nowMilliseconds() - lastSaveTime < timing.saveIntervalMilliseconds)
        return false;
    lastSaveTime = clock.nowMilliseconds();
    return true;
}

int PassPacer::millisecondsToNextPass()
{
    if (activityAtTick == ListActivity::running || owner.hasQueuedWork())
        return timing.passMilliseconds;
    const auto sinceTick = clock.nowMilliseconds() - lastTickTime;
    return static_cast<int>(juce::jlimit<juce::int64>(1, timing.tickMilliseconds, timing.tickMilliseconds - sinceTick));
}

// A walk of the whole list, skipped while nothing changed since it last found the list quiet.
PassPacer::ListActivity PassPacer::surveyList()
{
    const auto count = changeCount.load();
    if (quietAtChangeCount == count)
        return ListActivity::quiet;

    const auto activity = walkList();
    if (activity == ListActivity::quiet)
        quietAtChangeCount = count;
    else
        quietAtChangeCount.reset();
    return activity;
}

PassPacer::ListActivity PassPacer::walkList()
{
    auto activity = ListActivity::quiet;
    const juce::ScopedLock scopedLock(lock);
    for (auto* download : downloads)
    {
        if (download->isThreadRunning())
            return ListActivity::running;
        const juce::ScopedLock infoLock(download->infoLock);
        if (!download->isFinishedLocked() && !download->info.paused && download->info.error == DownloadInfo::noError)
            activity = ListActivity::waiting;
    }
    return activity;
}
