#pragma once

#include "MonotonicClock.h"

#include <cstdint>
#include <mutex>

// Byte-rate throttle shared by every transfer of one scope (a download, a queue or the whole
// program). It never sleeps: a transfer asks getDelayMilliseconds before it takes in a block,
// holds the block back while the answer is above 0, and reports what it took with addBytes.
//
// Every counted byte is paid for at the limit's rate: the limiter keeps the moment by which all
// bytes counted so far are paid for, and a scope is ahead of its allowance while that moment lies
// in the future. Time that passes without bytes builds up no allowance beyond
// maxCreditMilliseconds worth, so a transfer that starts late, or comes back after a pause, gets
// at most that small burst on top of the limit. Time comes from a monotonic clock, so a change of
// the wall clock neither stalls nor frees the limit.
class SpeedLimit
{
public:
    static constexpr int64_t noLimit = -1;
    // The allowance that idle time may build up, in milliseconds at the limit's rate. It absorbs
    // the few milliseconds by which a waiting transfer wakes late, and nothing more.
    static constexpr int64_t maxCreditMilliseconds = 20;

    explicit SpeedLimit(MonotonicClock& clock = MonotonicClock::steady());

    SpeedLimit(const SpeedLimit&) = delete;
    SpeedLimit& operator=(const SpeedLimit&) = delete;

    // Counts the bytes of one block taken in by a transfer of this scope.
    void addBytes(int64_t bytes);

    // How long the scope must wait before it may take in more: the time by which its count is
    // ahead of the limit, in whole milliseconds rounded up; 0 when it may go on now, or without
    // a limit.
    int64_t getDelayMilliseconds();

    // A new limit (bytes per second, 0 or below for none) starts afresh from now, with neither
    // debt nor allowance; setting the current one again changes nothing.
    void setLimit(int64_t bytesPerSecond);

    int64_t getLimit() const;

private:
    int64_t nowMicroseconds();

    MonotonicClock& clock;
    mutable std::mutex lock;
    // Microseconds on the clock's scale by which every counted byte is paid for.
    int64_t paidUntil;
    int64_t limit = noLimit;
};
