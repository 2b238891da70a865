#include <gtest/gtest.h>

#include "EventFdWaker.h"
#include "MessageLoopQuit.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// Wakes the loop from another thread once a generous bound has passed, so that a loop that
// failed to notice its quit ends the test with a failure instead of hanging it.
class HangBreaker
{
public:
    explicit HangBreaker(std::chrono::seconds bound)
    {
        juce::LinuxEventLoop::registerFdCallback(waker.getDescriptor(), [this](int) { waker.takeWake(); });
        thread = std::thread([this, bound] {
            std::unique_lock<std::mutex> guard(lock);
            if (!changed.wait_for(guard, bound, [this] { return done; }))
            {
                fired = true;
                waker.wake();
            }
        });
    }

    ~HangBreaker()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        changed.notify_all();
        thread.join();
        juce::LinuxEventLoop::unregisterFdCallback(waker.getDescriptor());
    }

    std::atomic<bool> fired { false };

private:
    EventFdWaker waker;
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread thread;
};
}

// The quit comes from a callback that ran a nested loop which ended with nothing to do, as a modal
// chooser or a window shot does: the outer loop must still end, without waiting for another event.
TEST(MessageLoopQuit, TheLoopEndsWhenTheQuitFollowsANestedLoop)
{
    auto* messageManager = juce::MessageManager::getInstance();
    MessageLoopQuit quit;
    HangBreaker breaker(std::chrono::seconds(60));

    bool nestedLoopRan = false;
    juce::MessageManager::callAsync([&] {
        messageManager->runDispatchLoopUntil(50);
        nestedLoopRan = true;
        quit.request();
    });
    messageManager->runDispatchLoop();

    EXPECT_TRUE(nestedLoopRan);
    EXPECT_TRUE(messageManager->hasStopMessageBeenSent());
    EXPECT_FALSE(breaker.fired) << "the loop slept on with its quit flag set until something else woke it";
}
