#pragma once

#include "Download.h"
#include "MonotonicClock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

// Decides when the manager's thread passes next, from the manager's change count and a survey of
// the download list. Every change wakes the thread, so it needs to come back on its own only for
// what changes without being asked: while a download runs or work waits (resets, removals, moves,
// an update check) it passes often; otherwise once a tick, for the downloads that may start on
// their own (a free slot, their schedule, their queue) and for the settings, which tell nobody of
// a change. A survey that found the list quiet is not repeated until the change count moves: a
// quiet list stays quiet until a change (a running download's end is a change too).
//
// Threads: countChange and getChangeCount from any thread; the rest only on the manager's thread,
// which owns the timing. The survey walks the list under the manager's lock (handed in), taking
// each download's infoLock after it.
class PassPacer
{
public:
    // What the manager needs of the owner of the list.
    class Owner
    {
    public:
        // Whether resets, removals, moves or an update check wait for the thread.
        virtual bool hasQueuedWork() = 0;

    protected:
        ~Owner() = default;
    };

    struct Timing
    {
        int tickMilliseconds = 1000;
        int saveIntervalMilliseconds = 60000;
        int passMilliseconds = 100;
    };

    enum class ListActivity
    {
        quiet,   // nothing runs or may start unasked: only a change brings work
        waiting, // a download may start on its own (a free slot, its schedule, its queue)
        running
    };

    PassPacer(juce::CriticalSection& managerLock, const juce::OwnedArray<Download>& downloads, Owner& owner,
              Timing timing, MonotonicClock& clock = MonotonicClock::steady());

    // Grows with every change the manager makes or stores (see Manager::getChangeCount).
    void countChange() noexcept { ++changeCount; }
    juce::uint64 getChangeCount() const noexcept { return changeCount.load(); }

    // The thread starts: the first tick and the first save are one interval away.
    void start();

    bool isTickDue();
    // Surveys the list for the tick that is due; remembered for the pacing until the next tick.
    ListActivity surveyForTick();
    // The tick is over: the next one is due a tick from now.
    void tickDone();

    // True at most once a save interval; the caller saves the running downloads then.
    bool takeDueSave();

    // How long the thread waits before its next pass unless a change wakes it.
    int millisecondsToNextPass();

private:
    ListActivity surveyList();
    ListActivity walkList();

    juce::CriticalSection& lock;
    const juce::OwnedArray<Download>& downloads;
    Owner& owner;
    const Timing timing;
    MonotonicClock& clock;

    std::atomic<juce::uint64> changeCount { 0 };

    // The thread's own.
    juce::int64 lastTickTime = 0;
    juce::int64 lastSaveTime = 0;
    std::optional<juce::uint64> quietAtChangeCount; // the list was quiet when the count was this
    ListActivity activityAtTick = ListActivity::waiting;
};
