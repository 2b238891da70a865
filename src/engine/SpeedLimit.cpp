#include "SpeedLimit.h"

#include <algorithm>

SpeedLimit::SpeedLimit(MonotonicClock& clockToUse)
    : clock(clockToUse), windowStart(clockToUse.nowMilliseconds())
{
}

void SpeedLimit::addBytesAndDelay(int64_t bytes, const MonotonicClock::StopRequested& stopRequested)
{
    int64_t countedBytes = 0;
    int64_t elapsed = 0;
    int64_t currentLimit = noLimit;
    {
        const std::lock_guard<std::mutex> guard(lock);
        byteCount += std::max<int64_t>(bytes, 0);
        const auto now = clock.nowMilliseconds();
        countedBytes = byteCount;
        elapsed = now - windowStart;
        currentLimit = limit;

        // This call's delay is still judged on the old window, so its bytes are not carried over.
        if (elapsed >= windowMilliseconds)
        {
            byteCount = 0;
            windowStart = now;
        }
    }

    const auto delay = delayFor(countedBytes, elapsed, currentLimit);
    if (delay <= 0 || (stopRequested && stopRequested()))
        return;

    clock.sleepMilliseconds(delay, stopRequested);
}

int64_t SpeedLimit::delayFor(int64_t countedBytes, int64_t elapsedMilliseconds, int64_t currentLimit)
{
    if (elapsedMilliseconds <= 0 || currentLimit <= 0)
        return 0;

    // The time by which the count is ahead of the limit, count / limit - elapsed, in whole
    // milliseconds rounded up. Exact integer arithmetic keeps the boundaries exact (a count equal
    // to the allowance waits 0 ms) and 128 bits keep large limits from overflowing.
    const auto aheadTimesLimit = static_cast<__int128>(countedBytes) * 1000
                               - static_cast<__int128>(currentLimit) * elapsedMilliseconds;
    if (aheadTimesLimit <= 0)
        return 0;

    const auto delay = (aheadTimesLimit + currentLimit - 1) / currentLimit;
    return static_cast<int64_t>(std::min<__int128>(delay, maxDelayMilliseconds));
}

void SpeedLimit::setLimit(int64_t bytesPerSecond)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (bytesPerSecond == limit)
        return;

    limit = bytesPerSecond;
    byteCount = 0;
    windowStart = clock.nowMilliseconds();
}

int64_t SpeedLimit::getLimit() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return limit;
}
