#include "SettleTimer.h"

SettleTimer::SettleTimer(std::function<void()> actionToRun, int settleTime)
    : action(std::move(actionToRun)), settleMilliseconds(settleTime)
{
}

SettleTimer::~SettleTimer()
{
    stopTimer();
}

void SettleTimer::changed()
{
    waiting = true;
    startTimer(settleMilliseconds);
}

void SettleTimer::flush()
{
    stopTimer();
    if (! waiting)
        return;
    waiting = false;
    action();
}

void SettleTimer::cancel()
{
    stopTimer();
    waiting = false;
}

void SettleTimer::timerCallback()
{
    flush();
}
