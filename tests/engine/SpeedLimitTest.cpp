#include <gtest/gtest.h>

#include "FakeClock.h"
#include "SpeedLimit.h"
#include "SteadyClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

TEST(SpeedLimit, DelayIsTheTimeTheCountIsAheadOfTheLimit)
{
    struct Case { int64_t limit; int64_t elapsedMs; int64_t bytes; int64_t expectedSleepMs; const char* what; };
    const Case cases[] = {
        { 131072, 500, 100000, 263, "half a second in, ahead by 263 ms" },
        { 131072, 2000, 393216, 1000, "exactly one second ahead" },
        { 1048576, 9900, 10485760, 100, "late in the window" },
        { 1000, 1000, 1000, 0, "a count equal to the allowance" },
        { 1000, 1000, 1001, 1, "one byte over rounds up to a millisecond" },
        { 1000, 1000, 999, 0, "below the allowance" },
        { 1, 1, 1000000000, 1000, "far ahead still sleeps one second at most" },
        { 0, 500, 1000000000, 0, "a limit of 0 is no limit" },
        { -1, 500, 1000000000, 0, "a limit of -1 is no limit" },
        { 1000, 0, 1000000000, 0, "no time has passed since the window started" },
        { std::numeric_limits<int64_t>::max(), 9000, std::numeric_limits<int64_t>::max() / 2, 0, "huge numbers do not overflow" },
    };

    for (const auto& c : cases)
    {
        FakeClock clock;
        SpeedLimit limit(clock);
        limit.setLimit(c.limit);
        clock.advance(c.elapsedMs);

        limit.addBytesAndDelay(c.bytes);

        EXPECT_EQ(clock.takeSleptMilliseconds(), c.expectedSleepMs) << c.what;
    }
}

TEST(SpeedLimit, NewLimiterHasNoLimit)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    clock.advance(100);
    limit.addBytesAndDelay(1000000000);

    EXPECT_EQ(limit.getLimit(), SpeedLimit::noLimit);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 0);
}

TEST(SpeedLimit, WindowRestartsAfterTenSecondsWithoutCarryingTheCount)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    limit.setLimit(1000);

    clock.advance(9999);
    limit.addBytesAndDelay(10500);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 501) << "still the first window";

    clock.advance(1);
    limit.addBytesAndDelay(500);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 1000) << "the restarting call is judged on the old window";

    clock.advance(500);
    limit.addBytesAndDelay(400);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 0) << "the new window starts empty at the restarting call";

    limit.addBytesAndDelay(200);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 100);
}

TEST(SpeedLimit, OnlyAChangedLimitRestartsTheWindow)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    limit.setLimit(1000);
    clock.advance(500);
    limit.addBytesAndDelay(1000);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 500);

    limit.setLimit(1000);
    limit.addBytesAndDelay(0);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 500) << "the same limit keeps count and window";

    limit.setLimit(2000);
    EXPECT_EQ(limit.getLimit(), 2000);
    limit.addBytesAndDelay(0);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 0) << "a new limit zeroes the count";

    clock.advance(100);
    limit.addBytesAndDelay(400);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 100) << "and starts the window at the change";
}

TEST(SpeedLimit, SharedLimiterComparesTheCombinedCount)
{
    FakeClock clock;
    SpeedLimit queueLimit(clock);
    queueLimit.setLimit(1000);
    clock.advance(1000);

    queueLimit.addBytesAndDelay(600);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 0);
    queueLimit.addBytesAndDelay(600);
    EXPECT_EQ(clock.takeSleptMilliseconds(), 200) << "each download alone is within the limit, both together are not";
}

TEST(SpeedLimit, StopRequestSkipsOrCutsTheSleep)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    limit.setLimit(1000);
    clock.advance(1000);

    limit.addBytesAndDelay(1500, [] { return true; });
    EXPECT_TRUE(clock.getSleeps().empty()) << "a stopped caller does not sleep at all";

    limit.addBytesAndDelay(0, [] { return false; });
    const auto sleeps = clock.getSleeps();
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0].milliseconds, 500);
    EXPECT_TRUE(sleeps[0].cancellable) << "the sleep hands the stop request on to the clock";
}

TEST(SpeedLimit, ConcurrentCallersLoseNoBytes)
{
    FakeClock clock;
    SpeedLimit limit(clock);
    limit.setLimit(1000);
    clock.advance(1000);

    constexpr int threads = 4;
    constexpr int callsPerThread = 375;
    std::atomic<bool> done { false };
    std::thread limitWriter([&] {
        while (!done)
        {
            limit.setLimit(1000);
            EXPECT_EQ(limit.getLimit(), 1000);
        }
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < callsPerThread; ++i)
                limit.addBytesAndDelay(1);
        });
    for (auto& caller : callers)
        caller.join();
    done = true;
    limitWriter.join();

    clock.takeSleptMilliseconds();
    limit.addBytesAndDelay(0);
    EXPECT_EQ(clock.takeSleptMilliseconds(), threads * callsPerThread - 1000);
}

TEST(SteadyClock, SleepEndsSoonAfterAStopRequest)
{
    auto& clock = MonotonicClock::steady();
    const auto start = clock.nowMilliseconds();
    std::atomic<bool> stop { false };
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop = true;
    });

    clock.sleepMilliseconds(5000, [&] { return stop.load(); });
    const auto slept = clock.nowMilliseconds() - start;
    stopper.join();

    EXPECT_GE(slept, 30);
    EXPECT_LT(slept, 1000) << "the stop request must end the sleep";
}

TEST(SteadyClock, SleepsTheWholeTimeWithoutAStopRequest)
{
    auto& clock = MonotonicClock::steady();
    for (const bool cancellable : { false, true })
    {
        const auto start = clock.nowMilliseconds();
        if (cancellable)
            clock.sleepMilliseconds(40, [] { return false; });
        else
            clock.sleepMilliseconds(40, {});
        EXPECT_GE(clock.nowMilliseconds() - start, 40) << cancellable;
    }
}
