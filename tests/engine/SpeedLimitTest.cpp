#include <gtest/gtest.h>

#include "FakeClock.h"
#include "SpeedLimit.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <thread>
#include <vector>

TEST(SpeedLimit, DelayIsTheTimeTheCountIsAheadOfTheLimit)
{
    struct Case { int64_t limit; int64_t idleMs; int64_t bytes; int64_t expectedDelayMs; const char* what; };
    const Case cases[] = {
        { 1000, 0, 500, 500, "half a second's worth at once" },
        { 1048576, 0, 131072, 125, "one block of 128 KiB at 1 MiB/s" },
        { 1000, 10, 10, 0, "a count equal to the allowance" },
        { 1000, 10, 11, 1, "one byte over rounds up to a millisecond" },
        { 1000, 1000, 1000, 980, "an idle second before the first byte is no allowance, only the small credit" },
        { 1000, 100000, 20, 0, "the credit itself may be used at once" },
        { 0, 0, 1000000000, 0, "a limit of 0 is no limit" },
        { -1, 0, 1000000000, 0, "a limit of -1 is no limit" },
        { std::numeric_limits<int64_t>::max(), 0, std::numeric_limits<int64_t>::max(), 1000, "huge numbers do not overflow" },
    };

    for (const auto& c : cases)
    {
        FakeClock clock;
        SpeedLimit limit(clock);
        limit.setLimit(c.limit);
        clock.advance(c.idleMs);

        EXPECT_EQ(limit.getDelayMilliseconds(), 0) << c.what;
        limit.addBytes(c.bytes);
        EXPECT_EQ(limit.getDelayMilliseconds(), c.expectedDelayMs) << c.what;
    }
}

TEST(SpeedLimit, DelayShrinksAsTimePasses)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    limit.setLimit(1000);
    limit.addBytes(1000);

    EXPECT_EQ(limit.getDelayMilliseconds(), 1000);
    clock.advance(999);
    EXPECT_EQ(limit.getDelayMilliseconds(), 1);
    clock.advance(1);
    EXPECT_EQ(limit.getDelayMilliseconds(), 0);
}

TEST(SpeedLimit, NewLimiterHasNoLimit)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    limit.addBytes(1000000000);

    EXPECT_EQ(limit.getLimit(), SpeedLimit::noLimit);
    EXPECT_EQ(limit.getDelayMilliseconds(), 0);
}

// A transfer that takes a block whenever the limiter allows it, waking late by up to a few
// milliseconds as a real thread does, holds the limit exactly over the long run and never
// passes it by more than one block and the small credit over any second.
TEST(SpeedLimit, HoldsTheRateExactlyWithOnlyASmallBurst)
{
    constexpr int64_t rate = 1048576;
    constexpr int64_t block = 16384;
    constexpr int64_t seconds = 30;

    FakeClock clock(0);
    SpeedLimit limit(clock);
    limit.setLimit(rate);
    clock.advance(5000); // idle before the first byte

    std::vector<int64_t> bytesPerMillisecond(seconds * 1000, 0);
    for (int64_t millisecond = 0; millisecond < seconds * 1000; ++millisecond)
    {
        // Up to 3 ms late, in a fixed pattern.
        const bool late = millisecond % 7 != 0;
        if (!late && limit.getDelayMilliseconds() == 0)
        {
            limit.addBytes(block);
            bytesPerMillisecond[static_cast<size_t>(millisecond)] += block;
        }
        clock.advance(1);
    }

    int64_t total = 0;
    int64_t largestSecond = 0;
    int64_t window = 0;
    for (size_t millisecond = 0; millisecond < bytesPerMillisecond.size(); ++millisecond)
    {
        total += bytesPerMillisecond[millisecond];
        window += bytesPerMillisecond[millisecond];
        if (millisecond >= 1000)
            window -= bytesPerMillisecond[millisecond - 1000];
        largestSecond = std::max(largestSecond, window);
    }

    const auto credit = rate * SpeedLimit::maxCreditMilliseconds / 1000;
    EXPECT_LE(total, rate * seconds + block + credit);
    EXPECT_GE(total, rate * seconds - block) << "waking late costs no allowance";
    EXPECT_LE(largestSecond, rate + block + credit) << "the idle start is no burst";
}

TEST(SpeedLimit, OnlyAChangedLimitStartsAfresh)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    limit.setLimit(1000);
    limit.addBytes(1000);
    EXPECT_EQ(limit.getDelayMilliseconds(), 1000);

    limit.setLimit(1000);
    EXPECT_EQ(limit.getDelayMilliseconds(), 1000) << "the same limit keeps the debt";

    limit.setLimit(2000);
    EXPECT_EQ(limit.getLimit(), 2000);
    EXPECT_EQ(limit.getDelayMilliseconds(), 0) << "a new limit drops the debt";
    limit.addBytes(200);
    EXPECT_EQ(limit.getDelayMilliseconds(), 100) << "and counts at the new rate from the change";

    limit.setLimit(SpeedLimit::noLimit);
    EXPECT_EQ(limit.getDelayMilliseconds(), 0) << "a lifted limit holds nothing back";
}

TEST(SpeedLimit, SharedLimiterComparesTheCombinedCount)
{
    FakeClock clock;
    SpeedLimit queueLimit(clock);
    queueLimit.setLimit(1000);
    clock.advance(1000);

    queueLimit.addBytes(10);
    EXPECT_EQ(queueLimit.getDelayMilliseconds(), 0) << "one download alone is within its credit";
    queueLimit.addBytes(210);
    EXPECT_EQ(queueLimit.getDelayMilliseconds(), 200) << "both together are not";
}

TEST(SpeedLimit, ConcurrentCallersLoseNoBytes)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    limit.setLimit(1000);

    constexpr int threads = 4;
    constexpr int callsPerThread = 375;
    std::atomic<bool> done { false };
    std::thread limitWriter([&] {
        while (!done)
        {
            limit.setLimit(1000);
            EXPECT_EQ(limit.getLimit(), 1000);
            limit.getDelayMilliseconds();
        }
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < callsPerThread; ++i)
                limit.addBytes(1);
        });
    for (auto& caller : callers)
        caller.join();
    done = true;
    limitWriter.join();

    EXPECT_EQ(limit.getDelayMilliseconds(), threads * callsPerThread);
}
