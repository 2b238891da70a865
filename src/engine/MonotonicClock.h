#pragma once

#include <cstdint>

// The engine's source of time: a clock that never steps back. Tests substitute a fake so that
// timed behaviour runs without real waiting.
class MonotonicClock
{
public:
    virtual ~MonotonicClock() = default;

    // Milliseconds since an arbitrary fixed point; only differences are meaningful.
    virtual int64_t nowMilliseconds() = 0;

    // The product's clock, backed by std::chrono::steady_clock.
    static MonotonicClock& steady();
};
