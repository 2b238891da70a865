#include <gtest/gtest.h>

#include "EventFdWaker.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Generous: a sleeper that is never woken fails the test after this instead of hanging it.
constexpr int hangBoundMilliseconds = 60000;

bool returnsWellBeforeTheBound(const std::function<void()>& wait)
{
    const auto start = Clock::now();
    wait();
    return Clock::now() - start < std::chrono::milliseconds(hangBoundMilliseconds / 2);
}
}

TEST(EventFdWaker, AWakeFromAnotherThreadEndsTheSleepAndIsTakenBack)
{
    EventFdWaker waker;
    ASSERT_TRUE(waker.isValid());

    std::thread waking([&] { waker.wake(); });
    EXPECT_TRUE(returnsWellBeforeTheBound([&] { EXPECT_FALSE(waker.waitFor(-1, hangBoundMilliseconds)); }));
    waking.join();

    // The wake was taken back: the next wait sleeps its whole time.
    const auto start = Clock::now();
    EXPECT_FALSE(waker.waitFor(-1, 50));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));

    // Wakes given before a wait are not lost, and one wait takes them all back.
    waker.wake();
    waker.wake();
    EXPECT_TRUE(returnsWellBeforeTheBound([&] { waker.waitFor(-1, hangBoundMilliseconds); }));
    EXPECT_FALSE(waker.waitFor(-1, 0));
}

TEST(EventFdWaker, TellsWhetherTheOtherDescriptorHasInput)
{
    EventFdWaker waker;
    int pipeEnds[2] = { -1, -1 };
    ASSERT_EQ(::pipe(pipeEnds), 0);

    EXPECT_FALSE(waker.waitFor(pipeEnds[0], 0)) << "nothing written yet";
    ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
    EXPECT_TRUE(returnsWellBeforeTheBound([&] { EXPECT_TRUE(waker.waitFor(pipeEnds[0], hangBoundMilliseconds)); }));

    // A wake while the other has input still reports the input.
    waker.wake();
    EXPECT_TRUE(waker.waitFor(pipeEnds[0], 0));

    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}
