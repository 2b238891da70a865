#include "FileSyncWorker.h"

FileSyncWorker::FileSyncWorker(DestinationFile& fileToSync, Hooks workerHooks)
    : file(fileToSync), hooks(std::move(workerHooks)), thread([this] { run(); })
{
}

FileSyncWorker::~FileSyncWorker()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void FileSyncWorker::startSync()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (state != State::idle)
            return;
        state = State::syncRequested;
    }
    changed.notify_all();
}

void FileSyncWorker::startWriteBack()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (state != State::idle)
            return;
        writeBackRequested = true;
    }
    changed.notify_all();
}

bool FileSyncWorker::isBusy()
{
    const std::lock_guard<std::mutex> guard(lock);
    return state != State::idle;
}

std::optional<bool> FileSyncWorker::takeOutcome()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (state != State::finished)
        return std::nullopt;
    state = State::idle;
    return synced;
}

std::optional<bool> FileSyncWorker::waitForOutcome()
{
    std::unique_lock<std::mutex> guard(lock);
    if (state == State::idle)
        return std::nullopt;
    changed.wait(guard, [this] { return state == State::finished; });
    state = State::idle;
    return synced;
}

void FileSyncWorker::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        changed.wait(guard, [this] { return stopping || writeBackRequested || state == State::syncRequested; });

        if (state == State::syncRequested)
        {
            state = State::syncing;
            writeBackRequested = false;
            guard.unlock();
            if (hooks.beforeSync)
                hooks.beforeSync();
            const bool ok = file.sync();
            guard.lock();
            synced = ok;
            state = State::finished;
            changed.notify_all();
            if (hooks.onFinished)
            {
                guard.unlock();
                hooks.onFinished();
                guard.lock();
            }
            continue;
        }

        // A stop waits for a requested sync (above), never for mere write-back.
        if (stopping)
            return;

        writeBackRequested = false;
        guard.unlock();
        // Only a head start for the next sync: a failure here shows up in that sync.
        file.startWriteBack();
        guard.lock();
    }
}
