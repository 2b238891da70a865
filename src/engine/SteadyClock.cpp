#include "SteadyClock.h"

#include <chrono>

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
