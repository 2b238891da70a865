#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Runs an action once a run of changes has come to rest: each change restarts the wait, and the
// action runs once, settleMilliseconds after the last change, or at once through flush (a
// window that closes stores what it has). Lets a resize or a drag, which reports every step,
// write its result once instead of at every step. Message thread only.
class SettleTimer : private juce::Timer
{
public:
    static constexpr int defaultSettleMilliseconds = 500;

    explicit SettleTimer(std::function<void()> action, int settleMilliseconds = defaultSettleMilliseconds);
    ~SettleTimer() override;

    // A change happened: the action runs when no other follows within the settle time.
    void changed();
    // Runs the action now when a change waits for it; otherwise does nothing.
    void flush();
    // Forgets a waiting change.
    void cancel();
    bool isWaiting() const { return waiting; }

private:
    void timerCallback() override;

    const std::function<void()> action;
    const int settleMilliseconds;
    bool waiting = false;

    JUCE_DECLARE_NON_COPYABLE(SettleTimer)
};
