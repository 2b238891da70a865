#pragma once

#include "BrowserAnswer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Waits, on a thread of its own, for the window's answers to the browser requests whose links it
// adds without a dialog, and hands each answer on as it comes. The listener thus serves the next
// request at once instead of waiting, so the links of a burst reach the window together and are
// stored in one batch.
//
// Answers are waited for in the order the requests came, each under a deadline counted from its
// request; as the deadlines come in that same order, no reply waits longer than its own answer
// takes (a batch answers its requests together). Stopping ends every wait as not taken.
class BrowserAnswerWaiter
{
public:
    using Reply = std::function<void(bool taken)>;

    explicit BrowserAnswerWaiter(std::chrono::milliseconds timeout);
    ~BrowserAnswerWaiter();

    // Any thread. reply is called once, on the waiter's thread.
    void add(std::shared_ptr<BrowserAnswer> answer, Reply reply);

    BrowserAnswerWaiter(const BrowserAnswerWaiter&) = delete;
    BrowserAnswerWaiter& operator=(const BrowserAnswerWaiter&) = delete;

private:
    struct Entry
    {
        std::shared_ptr<BrowserAnswer> answer;
        std::chrono::steady_clock::time_point deadline;
        Reply reply;
    };

    void run();
    bool takeNext(Entry& entry);

    const std::chrono::milliseconds timeout;
    std::mutex mutex;
    std::condition_variable added;
    std::deque<Entry> waiting;
    std::atomic<bool> stopping { false };
    std::thread thread;
};
