#pragma once

#include "MonotonicClock.h"

#include <atomic>

// A MonotonicClock that moves only when a test moves it. Safe to share between threads.
class FakeClock final : public MonotonicClock
{
public:
    explicit FakeClock(int64_t startMilliseconds = 1000000) : now(startMilliseconds) {}

    int64_t nowMilliseconds() override { return now.load(); }

    void advance(int64_t milliseconds) { now += milliseconds; }

private:
    std::atomic<int64_t> now;
};
