#pragma once

#include "DestinationFile.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Makes a download's written bytes durable on a thread of its own, so that the transfer thread
// never waits for the disk. The transfer thread asks for a sync when it wants the bytes written
// so far to become durable, goes on receiving, and later collects the outcome: only then may it
// count those bytes as done. Between syncs the worker starts the write-back of newly written data
// early (sync_file_range), so that a sync, the last one included, has little left to do.
//
// All calls come from the transfer thread; the worker thread only touches the file (whose writes
// and syncs may overlap) and calls onFinished.
class FileSyncWorker
{
public:
    struct Hooks
    {
        // Called on the worker thread when a sync has finished, e.g. to wake the transfer loop.
        std::function<void()> onFinished;
        // Called on the worker thread right before each sync; tests hold a sync here.
        std::function<void()> beforeSync;
    };

    FileSyncWorker(DestinationFile& file, Hooks hooks);
    // Lets a sync under way finish, then ends the thread.
    ~FileSyncWorker();

    FileSyncWorker(const FileSyncWorker&) = delete;
    FileSyncWorker& operator=(const FileSyncWorker&) = delete;

    // Starts making every byte written so far durable. Does nothing while an earlier sync is
    // under way or its outcome has not been collected.
    void startSync();

    // Asks for the write-back of newly written data to begin; does nothing while a sync runs.
    void startWriteBack();

    // Whether a sync was asked for and its outcome is not collected yet.
    bool isBusy();

    // The outcome of the finished sync (true when the bytes are durable), collected once; empty
    // while it runs or when none was asked for.
    std::optional<bool> takeOutcome();

    // Waits for the sync under way and collects its outcome; empty when none was asked for.
    std::optional<bool> waitForOutcome();

private:
    enum class State
    {
        idle,
        syncRequested,
        syncing,
        finished
    };

    void run();

    DestinationFile& file;
    const Hooks hooks;
    std::mutex lock;
    std::condition_variable changed;
    State state = State::idle;
    bool synced = false;
    bool writeBackRequested = false;
    bool stopping = false;
    std::thread thread;
};
