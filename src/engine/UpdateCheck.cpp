#include "UpdateCheck.h"

#include "Utf8Text.h"

#include <juce_core/juce_core.h>

UpdateCheck::UpdateCheck(ResultCallback callback, Api::Limits fetchLimits)
    : onResult(std::move(callback)), limits(fetchLimits)
{
}

UpdateCheck::~UpdateCheck()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    if (worker.joinable())
        worker.join();
}

void UpdateCheck::request(bool manual)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (stopping)
        return;
    requested = true;
    manualRequested = manualRequested || manual;
    if (running)
        return;

    // A previous thread that found no further request has already let go of the lock for good,
    // so joining it here waits only for it to return.
    if (worker.joinable())
        worker.join();
    try
    {
        worker = std::thread([this] { run(); });
        running = true;
    }
    catch (const std::system_error& error)
    {
        // The request stays; the next one tries again.
        juce::Logger::writeToLog("Unable to start the update check: " + Utf8Text::fromCString(error.what()));
    }
}

bool UpdateCheck::isBusy() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return running;
}

void UpdateCheck::run()
{
    juce::Thread::setCurrentThreadName("KEL_UpdateCheck");
    while (true)
    {
        bool manual = false;
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (stopping || !requested)
            {
                running = false;
                return;
            }
            requested = false;
            manual = manualRequested;
        }

        auto info = checkOnce();
        if (!stopping)
            deliver(std::move(info), manual);
    }
}

std::unique_ptr<Updater::Info> UpdateCheck::checkOnce()
{
    juce::Logger::writeToLog("Checking for latest version");
    const auto feed = Api::send(Updater::getFeedAddress(), limits, [this] { return stopping.load(); });
    auto info = Updater::readFeed(feed);
    if (info == nullptr && !stopping)
        juce::Logger::writeToLog("Unable to get latest version info");
    return info;
}

void UpdateCheck::deliver(std::unique_ptr<Updater::Info> info, bool manual)
{
    if (!onResult)
        return;
    // An exception leaving this thread would end the program.
    try
    {
        onResult(std::move(info), manual);
    }
    catch (const std::exception& error)
    {
        juce::Logger::writeToLog("Update check result not delivered: " + Utf8Text::fromCString(error.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog("Update check result not delivered");
    }
}
