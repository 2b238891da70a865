#pragma once

#include "DownloadStopper.h"
#include "PassPacer.h"
#include "SpeedLimit.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// What the manager's thread does at each of its passes, and last at shut-down.
//
// Every pass it hands on a requested update check, then, when a tick is due and the pacer does
// not find the list quiet with no work waiting and the main queue in place, it ticks: it restores
// a missing main queue, stops the downloads that should not run, keeps to the concurrency limit,
// starts one download (not when the thread is to exit), saves the running downloads once a save
// interval and retries failed row deletes. After that it carries out the queued resets and
// removals, and lets the program-wide speed limit follow its setting. At shut-down it stops every
// download together, retries the row deletes and saves every download.
//
// Every step is guarded: what it throws is logged ("Manager (step): ...") and the thread goes on,
// so the next pass tries again.
//
// Threads: only the manager's thread calls pass and shutDown; the steps take the locks they need.
class PassDuties
{
public:
    // The manager's side of each step.
    struct Steps
    {
        std::function<void()> runRequestedUpdateCheck;
        std::function<void()> carryOutResets;
        std::function<void()> carryOutRemovals;
        std::function<void()> retryRowDeletes;
        std::function<void()> restoreMainQueue; // adds the main queue when it is missing
        std::function<void()> stopWhatShouldNotRun;
        std::function<void()> enforceConcurrencyLimit;
        std::function<void()> startOneDownload;
        // Stores the rows of the running downloads, or of every download.
        std::function<void(bool onlyRunning)> saveDownloads;

        std::function<bool()> hasMainQueue;
        std::function<bool()> hasQueuedWork;
        std::function<bool()> isExiting;
        std::function<juce::Array<Download*>()> listedDownloads;
    };

    // speedLimitSetting: the program-wide limit in bytes per second, read at every pass.
    PassDuties(Steps steps, PassPacer& pacer, DownloadStopper& stopper, std::shared_ptr<SpeedLimit> globalSpeedLimit,
               std::function<int()> speedLimitSetting);

    void pass();
    void shutDown();

private:
    void tick();
    // Runs work; what it throws is logged with the step's name.
    static void guarded(const char* step, const std::function<void()>& work);

    const Steps steps;
    PassPacer& pacer;
    DownloadStopper& stopper;
    const std::shared_ptr<SpeedLimit> globalSpeedLimit;
    const std::function<int()> speedLimitSetting;
};
