#include "SpeedLimit.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int64_t microsecondsPerSecond = 1000000;
constexpr int64_t microsecondsPerMillisecond = 1000;
}

SpeedLimit::SpeedLimit(MonotonicClock& clockToUse) : clock(clockToUse), paidUntil(nowMicroseconds())
{
}

int64_t SpeedLimit::nowMicroseconds()
{
    return clock.nowMilliseconds() * microsecondsPerMillisecond;
}

void SpeedLimit::addBytes(int64_t bytes)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (limit <= 0 || bytes <= 0)
        return;

    // Idle time before these bytes counts only up to the small credit: a scope that was quiet
    // for a second may not take a second's worth at once.
    const auto credit = maxCreditMilliseconds * microsecondsPerMillisecond;
    const auto start = std::max(paidUntil, nowMicroseconds() - credit);

    // 128 bits keep huge counts and limits from overflowing; the result is clamped far beyond
    // any wait that matters.
    const auto cost = static_cast<__int128>(bytes) * microsecondsPerSecond / limit;
    const auto paid = static_cast<__int128>(start) + cost;
    paidUntil = static_cast<int64_t>(std::min<__int128>(paid, std::numeric_limits<int64_t>::max() / 2));
}

int64_t SpeedLimit::getDelayMilliseconds()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (limit <= 0)
        return 0;
    const auto ahead = paidUntil - nowMicroseconds();
    if (ahead <= 0)
        return 0;
    return (ahead + microsecondsPerMillisecond - 1) / microsecondsPerMillisecond;
}

void SpeedLimit::setLimit(int64_t bytesPerSecond)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (bytesPerSecond == limit)
        return;

    limit = bytesPerSecond;
    paidUntil = nowMicroseconds();
}

int64_t SpeedLimit::getLimit() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return limit;
}
