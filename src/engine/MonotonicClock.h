#pragma once

#include <cstdint>
#include <functional>

// The engine's source of time: a clock that never steps back, and a sleep that a stop request can
// cut short. Tests substitute a fake so that timed behaviour runs without real waiting.
class MonotonicClock
{
public:
    // Answers true once the sleeping thread has been asked to stop.
    using StopRequested = std::function<bool()>;

    virtual ~MonotonicClock() = default;

    // Milliseconds since an arbitrary fixed point; only differences are meaningful.
    virtual int64_t nowMilliseconds() = 0;

    // Sleeps the calling thread for the given time, returning early once stopRequested answers
    // true. An empty stopRequested means the sleep cannot be cut short.
    virtual void sleepMilliseconds(int64_t milliseconds, const StopRequested& stopRequested) = 0;

    // The product's clock, backed by std::chrono::steady_clock.
    static MonotonicClock& steady();
};
