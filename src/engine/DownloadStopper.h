#pragma once

#include "Download.h"

#include <juce_core/juce_core.h>

#include <functional>

// Stops download threads within a bound: asks them to exit, then waits for them, never killing
// one. A download that does not stop in time is reported, not forgotten: its owner tries again
// later or leaves it to end with the program.
//
// Threads: used by the manager's thread and the mover's thread, on downloads that only the
// manager's thread starts; it takes no lock of its own and none of the manager's. giveUp is
// asked on the waiting thread between two short waits; true ends the wait as failed (the manager
// uses it to let its own thread leave promptly when asked to exit).
class DownloadStopper
{
public:
    DownloadStopper(int stopMilliseconds, std::function<bool()> giveUp);

    // True once the download's thread is not running (at once when it was not).
    bool stop(Download& download, const juce::String& reason);

    // Stops the running ones of these downloads together, each within the same bound; those
    // still running afterwards are returned.
    juce::Array<Download*> stopTogether(const juce::Array<Download*>& candidates, const juce::String& reason);

    int getStopMilliseconds() const { return stopMilliseconds; }

private:
    bool waitUntilStopped(Download& download, juce::int64 deadline);
    static void logStopping(Download& download, const juce::String& reason);

    const int stopMilliseconds;
    const std::function<bool()> giveUp;
};
