#pragma once

#include "MonotonicClock.h"

#include <cstdint>
#include <mutex>

// Byte-rate throttle shared by every transfer of one scope (a download, a queue or the whole
// program). Bytes are counted in a window that restarts every windowMilliseconds; a caller that
// finds the scope ahead of its allowance is put to sleep for the time it is ahead, at most
// maxDelayMilliseconds per call, so a throttled transfer still comes back at least once a second.
// Time comes from a monotonic clock, so a change of the wall clock neither stalls nor frees the
// limit.
class SpeedLimit
{
public:
    static constexpr int64_t noLimit = -1;
    static constexpr int64_t windowMilliseconds = 10000;
    static constexpr int64_t maxDelayMilliseconds = 1000;

    explicit SpeedLimit(MonotonicClock& clock = MonotonicClock::steady());

    SpeedLimit(const SpeedLimit&) = delete;
    SpeedLimit& operator=(const SpeedLimit&) = delete;

    // Counts the bytes of one received block and sleeps while the scope is ahead of its limit.
    // The sleep holds no lock and ends early once stopRequested answers true, so a stop request
    // is never held up by the throttle.
    void addBytesAndDelay(int64_t bytes, const MonotonicClock::StopRequested& stopRequested = {});

    // A new limit (bytes per second, 0 or below for none) restarts the window; setting the
    // current one again changes nothing, so the running window goes on.
    void setLimit(int64_t bytesPerSecond);

    int64_t getLimit() const;

private:
    static int64_t delayFor(int64_t byteCount, int64_t elapsedMilliseconds, int64_t limit);

    MonotonicClock& clock;
    mutable std::mutex lock;
    int64_t byteCount = 0;
    int64_t windowStart;
    int64_t limit = noLimit;
};
