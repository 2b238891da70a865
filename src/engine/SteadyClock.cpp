#include "SteadyClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

MonotonicClock& MonotonicClock::steady()
{
    // Stateless, so one shared instance serves every thread.
    static SteadyClock clock;
    return clock;
}

int64_t SteadyClock::nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepMilliseconds(int64_t milliseconds, const StopRequested& stopRequested)
{
    if (milliseconds <= 0)
        return;

    if (!stopRequested)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopRequested())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                          std::chrono::milliseconds(stopCheckIntervalMilliseconds)));
    }
}
