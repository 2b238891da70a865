#pragma once

#include "DownloadSpecInfo.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// The link between one run of a download and the probe it asked for. The probe job delivers its
// result here; only the run holding this ticket ever picks it up, on its own thread. A run that
// stops cancels the ticket, which ends the probe early; a result nobody waits for any more is
// simply dropped with the ticket.
class DownloadSpecTicket
{
public:
    void deliver(const DownloadSpecInfo& info)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            result = info;
        }
        arrived.notify_all();
    }

    // Waits up to the given time for the result.
    std::optional<DownloadSpecInfo> waitForResult(int64_t milliseconds)
    {
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait_for(guard, std::chrono::milliseconds(milliseconds),
                         [this] { return result.has_value() || cancelled.load(); });
        return result;
    }

    void cancel()
    {
        cancelled = true;
        arrived.notify_all();
    }

    bool isCancelled() const { return cancelled.load(); }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::optional<DownloadSpecInfo> result;
    std::atomic<bool> cancelled { false };
};
