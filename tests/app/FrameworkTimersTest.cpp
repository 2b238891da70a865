// The framework's timer thread in an idle program: it sleeps while no timer runs (a text editor
// starts none), and a timer started after a long sleep still runs its whole period.
#include "ThreadWakeUps.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

long long timerWakeUpsOverOneSecond()
{
    const auto before = threadWakeUps("JUCE Timer");
    pump(1000);
    return threadWakeUps("JUCE Timer") - before;
}

class CallbackTime : public juce::Timer
{
public:
    void timerCallback() override
    {
        stopTimer();
        firedAt = juce::Time::getMillisecondCounter();
    }

    juce::uint32 firedAt = 0;
};

// Starts the timer thread and lets it settle with no timer left.
void startTimerThread()
{
    CallbackTime once;
    once.startTimer(1);
    for (int i = 0; i < 1000 && once.firedAt == 0; ++i)
        pump(10);
    ASSERT_NE(once.firedAt, 0u);
    ASSERT_GE(threadWakeUps("JUCE Timer"), 0);
    pump(200);
}
}

TEST(FrameworkTimers, WithNoTimerRunningTheTimerThreadSleepsAlsoBesideATextEditor)
{
    startTimerThread();
    // It used to wake ten times a second with no timer at all.
    EXPECT_LE(timerWakeUpsOverOneSecond(), 2);

    // An editor used to register a global mouse listener, for which the desktop polls the
    // pointer ten times a second (twenty wake-ups of the timer thread).
    juce::TextEditor editor;
    pump(100);
    EXPECT_LE(timerWakeUpsOverOneSecond(), 2);

    editor.setClicksOutsideDismissVirtualKeyboard(true); // the one use that needs the listener
    EXPECT_GE(timerWakeUpsOverOneSecond(), 10);
    editor.setClicksOutsideDismissVirtualKeyboard(false);
    pump(200);
    EXPECT_LE(timerWakeUpsOverOneSecond(), 2);
}

TEST(FrameworkTimers, ATimerStartedAfterALongSleepRunsItsWholePeriod)
{
    startTimerThread();
    pump(1500); // the thread sleeps with nothing due

    constexpr int periodMilliseconds = 300;
    for (int round = 0; round < 3; ++round)
    {
        CallbackTime timer;
        const auto startedAt = juce::Time::getMillisecondCounter();
        timer.startTimer(periodMilliseconds);
        for (int i = 0; i < 1000 && timer.firedAt == 0; ++i)
            pump(5);
        ASSERT_NE(timer.firedAt, 0u);
        // The clock counts whole milliseconds: one of rounding either way.
        EXPECT_GE(timer.firedAt - startedAt, (juce::uint32) periodMilliseconds - 2) << "round " << round;
        pump(170); // a start at another point of the thread's sleep
    }
}
