#include "BrowserAnswerWaiter.h"

#include <algorithm>

BrowserAnswerWaiter::BrowserAnswerWaiter(std::chrono::milliseconds timeoutToUse)
    : timeout(timeoutToUse), thread([this] { run(); })
{
}

BrowserAnswerWaiter::~BrowserAnswerWaiter()
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
    }
    added.notify_all();
    thread.join();
}

void BrowserAnswerWaiter::add(std::shared_ptr<BrowserAnswer> answer, Reply reply)
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        waiting.push_back({ std::move(answer), std::chrono::steady_clock::now() + timeout, std::move(reply) });
    }
    added.notify_all();
}

void BrowserAnswerWaiter::run()
{
    Entry entry;
    while (takeNext(entry))
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(entry.deadline - std::chrono::steady_clock::now());
        const bool taken = entry.answer->waitForAnswer(std::max(left, std::chrono::milliseconds(0)),
                                                       [this] { return stopping.load(); });
        entry.reply(taken);
    }
}

// False once stopping with nothing left to answer; what is left when stopping is answered as not
// taken, as its waits end at once.
bool BrowserAnswerWaiter::takeNext(Entry& entry)
{
    std::unique_lock<std::mutex> guard(mutex);
    added.wait(guard, [this] { return stopping || ! waiting.empty(); });
    if (waiting.empty())
        return false;
    entry = std::move(waiting.front());
    waiting.pop_front();
    return true;
}
