#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// The browser's answer to one request whose links the window adds without a dialog. The listener
// waits for it, so the browser lets go of a download only once its row is stored; the window
// claims it before it acts and answers when it is done. Once the listener has given up waiting
// (and told the browser to keep its download), a claim fails, so a link is never taken by both.
// Any thread.
class BrowserAnswer
{
public:
    // The window's side: false when the listener no longer waits; the request is then left to
    // the browser.
    bool claim();
    // The first answer counts; later ones change nothing.
    void answer(bool taken);

    // The listener's side: the answer, once given. False when nobody claimed the request within
    // timeout, or when shouldStop says so (asked every few milliseconds); no claim succeeds
    // afterwards. A claimed request is waited for beyond timeout: its links are being stored.
    bool waitForAnswer(std::chrono::milliseconds timeout, const std::function<bool()>& shouldStop);

private:
    enum class State
    {
        open,
        claimed,
        taken,
        refused,
        abandoned
    };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::open;
};
