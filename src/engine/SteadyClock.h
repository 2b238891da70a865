#pragma once

#include "MonotonicClock.h"

// MonotonicClock on std::chrono::steady_clock.
class SteadyClock final : public MonotonicClock
{
public:
    int64_t nowMilliseconds() override;
};
