#include "BrowserAnswer.h"

namespace
{
constexpr std::chrono::milliseconds stopPoll { 20 };
}

bool BrowserAnswer::claim()
{
    const std::lock_guard<std::mutex> guard(mutex);
    if (state != State::open)
        return state == State::claimed;
    state = State::claimed;
    return true;
}

void BrowserAnswer::answer(bool taken)
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (state != State::open && state != State::claimed)
            return;
        state = taken ? State::taken : State::refused;
    }
    changed.notify_all();
}

bool BrowserAnswer::waitForAnswer(std::chrono::milliseconds timeout, const std::function<bool()>& shouldStop)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> guard(mutex);
    while (true)
    {
        if (state == State::taken || state == State::refused)
            return state == State::taken;

        const bool stopping = shouldStop && shouldStop();
        if (stopping || (state == State::open && std::chrono::steady_clock::now() >= deadline))
        {
            if (state == State::open)
                state = State::abandoned;
            return false;
        }
        changed.wait_for(guard, stopPoll);
    }
}
