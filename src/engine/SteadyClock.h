#pragma once

#include "MonotonicClock.h"

// MonotonicClock on std::chrono::steady_clock. A sleep that can be cut short wakes every
// stopCheckIntervalMilliseconds to ask whether it should end, so a stop request is noticed within
// that time.
class SteadyClock final : public MonotonicClock
{
public:
    static constexpr int64_t stopCheckIntervalMilliseconds = 5;

    int64_t nowMilliseconds() override;
    void sleepMilliseconds(int64_t milliseconds, const StopRequested& stopRequested) override;
};
