#pragma once

#include "DownloadStopper.h"
#include "QueueSet.h"

#include <juce_core/juce_core.h>

#include <functional>

// The rules by which the manager's thread starts and stops downloads. The list order is their
// priority: at most the allowed number run, taken from the top among those that may start; a
// running download that should not run (paused, its queue paused, outside its own or its
// queue's window) is stopped, and when more run than allowed, or one that may start waits below
// a running one, the lowest running one is stopped. A download that a move, reset or removal
// waits for, a finished and a failed one never start.
//
// Threads and locks: holdOf and canStart from any thread; stopWhatShouldNotRun,
// enforceConcurrencyLimit and startOneDownload only on the manager's thread, which is the only
// one that starts or deletes downloads (so their pointers stay valid without the lock). The
// manager's lock (handed in) guards the list; downloads are waited for without it.
class StartStopPass
{
public:
    // What the rules need of the owner of the download list.
    class Owner
    {
    public:
        // Whether a move, reset or removal of the download waits; with the manager's lock held.
        virtual bool hasWorkWaiting(const juce::String& id) = 0;
        // Hands the download its current limiters; with the manager's lock held.
        virtual void wire(Download& download) = 0;
        // Counts a change and wakes the manager's thread.
        virtual void markChanged() = 0;
        // Whether the manager's thread is asked to exit.
        virtual bool isExiting() = 0;

    protected:
        ~Owner() = default;
    };

    enum class Hold
    {
        none,
        paused,
        queuePaused,
        ownSchedule,
        queueSchedule
    };

    // maxRunning: how many downloads may run at once (read at every pass).
    StartStopPass(juce::CriticalSection& managerLock, const juce::OwnedArray<Download>& downloads, QueueSet& queues,
                  DownloadStopper& stopper, Owner& owner, std::function<juce::int64()> maxRunning);

    // What keeps the download from running, whether it runs or not.
    Hold holdOf(Download& download);
    // Whether the thread may start the download now.
    bool canStart(Download& download);

    void stopWhatShouldNotRun();
    void enforceConcurrencyLimit();
    void startOneDownload();

private:
    juce::CriticalSection& lock;
    const juce::OwnedArray<Download>& downloads;
    QueueSet& queues;
    DownloadStopper& stopper;
    Owner& owner;
    const std::function<juce::int64()> maxRunning;
};
