#pragma once

#include "Api.h"
#include "Updater.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs update checks on a short-lived thread of its own, "KEL_UpdateCheck", so a slow or broken
// feed never holds up the thread that asked. Requests that arrive while a check runs are folded
// into one further check, run as soon as the current one ends; at most one check runs at a time.
//
// Each check logs "Checking for latest version", fetches Updater::getFeedAddress() and reads the
// reply with Updater::readFeed. A reply that cannot be used logs "Unable to get latest version
// info" and is handed on as nullptr, which the receiver must not announce to anyone.
class UpdateCheck
{
public:
    // Called on the check's thread after each check that was not abandoned. manual is true once
    // any request so far came from the user (it is never cleared, so a user's request that is
    // folded into a later check is still answered as one).
    using ResultCallback = std::function<void(std::unique_ptr<Updater::Info> info, bool manual)>;

    explicit UpdateCheck(ResultCallback onResult, Api::Limits limits = {});

    // Abandons a running check (within Api::stopCheckIntervalMilliseconds, as the fetch notices)
    // and waits for its thread; nothing is killed. A callback already under way is waited for,
    // so it must not wait for a lock that the destroying thread holds, nor destroy this object.
    // No callback runs after the destructor returned.
    ~UpdateCheck();

    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Asks for a check; safe from any thread, returns at once. Starts the check's thread when
    // none runs, else leaves the request for the running thread to take up when its check ends.
    void request(bool manual);

    // Whether a check runs or waits to run.
    bool isBusy() const;

private:
    void run();
    std::unique_ptr<Updater::Info> checkOnce();
    void deliver(std::unique_ptr<Updater::Info> info, bool manual);

    const ResultCallback onResult;
    const Api::Limits limits;

    mutable std::mutex lock;
    bool requested = false;
    bool manualRequested = false;
    bool running = false;
    std::atomic<bool> stopping { false };
    std::thread worker;
};
