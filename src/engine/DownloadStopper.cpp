#include "DownloadStopper.h"

#include "EngineLog.h"
#include "MonotonicClock.h"

namespace
{
constexpr int stopPollMilliseconds = 20;

juce::int64 now()
{
    return MonotonicClock::steady().nowMilliseconds();
}
}

DownloadStopper::DownloadStopper(int stopBoundMilliseconds, std::function<bool()> giveUpWaiting)
    : stopMilliseconds(stopBoundMilliseconds), giveUp(std::move(giveUpWaiting))
{
}

bool DownloadStopper::stop(Download& download, const juce::String& reason)
{
    if (!download.isThreadRunning())
        return true;
    logStopping(download, reason);
    download.signalThreadShouldExit();
    return waitUntilStopped(download, now() + stopMilliseconds);
}

juce::Array<Download*> DownloadStopper::stopTogether(const juce::Array<Download*>& candidates,
                                                     const juce::String& reason)
{
    juce::Array<Download*> running;
    for (auto* download : candidates)
        if (download->isThreadRunning())
            running.add(download);
    // Every line first, then every request, so that none waits behind another's winding down.
    for (auto* download : running)
        logStopping(*download, reason);
    for (auto* download : running)
        download->signalThreadShouldExit();
    const auto deadline = now() + stopMilliseconds;
    juce::Array<Download*> stillRunning;
    for (auto* download : running)
        if (!waitUntilStopped(*download, deadline))
            stillRunning.add(download);
    return stillRunning;
}

bool DownloadStopper::waitUntilStopped(Download& download, juce::int64 deadline)
{
    while (download.isThreadRunning())
    {
        const auto left = deadline - now();
        if (left <= 0)
            return false;
        if (giveUp && giveUp())
            return false;
        download.waitForThreadToExit(static_cast<int>(juce::jmin<juce::int64>(left, stopPollMilliseconds)));
    }
    return true;
}

void DownloadStopper::logStopping(Download& download, const juce::String& reason)
{
    EngineLog::write("Stopping download " + download.getId() + " (" + reason + ")");
}
