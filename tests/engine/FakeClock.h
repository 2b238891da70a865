#pragma once

#include "MonotonicClock.h"

#include <atomic>
#include <mutex>
#include <vector>

// A MonotonicClock that moves only when a test moves it. Sleeps return at once and are recorded;
// with advanceOnSleep they also move the clock on by the time slept. Safe to share between threads.
class FakeClock final : public MonotonicClock
{
public:
    struct Sleep
    {
        int64_t milliseconds;
        bool cancellable;
    };

    explicit FakeClock(int64_t startMilliseconds = 1000000, bool advanceOnSleep = false)
        : now(startMilliseconds), advancesOnSleep(advanceOnSleep)
    {
    }

    int64_t nowMilliseconds() override { return now.load(); }

    void sleepMilliseconds(int64_t milliseconds, const StopRequested& stopRequested) override
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            sleeps.push_back({ milliseconds, static_cast<bool>(stopRequested) });
        }
        if (advancesOnSleep)
            advance(milliseconds);
    }

    void advance(int64_t milliseconds) { now += milliseconds; }

    std::vector<Sleep> getSleeps() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return sleeps;
    }

    // The time asked for by the sleeps since the last call, 0 when nothing slept.
    int64_t takeSleptMilliseconds()
    {
        const std::lock_guard<std::mutex> guard(lock);
        int64_t total = 0;
        for (const auto& sleep : sleeps)
            total += sleep.milliseconds;
        sleeps.clear();
        return total;
    }

private:
    std::atomic<int64_t> now;
    const bool advancesOnSleep;
    mutable std::mutex lock;
    std::vector<Sleep> sleeps;
};
