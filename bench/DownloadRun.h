#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// One kel run of a download scenario: the real Manager in a private HOME with the scenario's
// settings, every URL added as a new download into one folder, then the message loop runs (so
// the Manager's completion calls arrive as they do in the program) until each download has
// finished or failed, the time is up or a stop is asked for. While it waits it polls
// getDownloadsWithStatus every 250 ms, as a visible download view does.
//
// Reports, as key=value lines: the wall time from the first addDownload to the last completion,
// the time until the first download was seen running, bytes of the finished files, the CPU time
// of the whole process over the same span, the peak RSS, the time the Manager took to shut
// down, and a line "file=<sha256> <bytes> <path>" for every finished download.
class DownloadRun
{
public:
    struct Options
    {
        juce::File home;
        juce::File outputFolder;
        juce::StringArray urls;
        juce::int64 connectionsPerDownload = 10;
        juce::int64 concurrentDownloads = 3;
        juce::int64 rateLimit = -1; // bytes per second, -1 for none
        double timeoutSeconds = 600;
        bool hashResults = true;
    };

    // Returns the process exit code: 0 when every download finished, 1 otherwise, 2 when kel
    // could not be set up.
    static int run(const Options& options, const std::atomic<bool>& stopRequested);
};
