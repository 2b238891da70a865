#pragma once

#include "ReceiveRateSampler.h"
#include "ResourceUsage.h"

#include <juce_core/juce_core.h>

#include <optional>

// Runs another downloader (curl, aria2c, or kel_bench itself) as a child process and measures it
// the way kel_bench measures kel: wall time from start to exit, user+system CPU time and peak
// RSS of the child (wait4), and optionally the rate at which it takes bytes from a server port
// (ReceiveRateSampler). The child is stopped with SIGTERM when its time runs out or its rate
// window is over, and with SIGKILL if it is still there ten seconds later, so no run outlives
// its bound.
class ChildProcessRun
{
public:
    struct Options
    {
        juce::StringArray command;
        juce::File log;               // the child's standard output and error; none: /dev/null
        double timeoutSeconds = 600;
        std::optional<double> rateWindowSeconds; // sample the receive rate and stop after this window
        int ratePort = 0;                        // the server port whose connections are sampled
        juce::File rateTrace;                    // where to keep every sample; none: not kept
    };

    struct Result
    {
        bool started = false;
        bool timedOut = false;
        bool stoppedAfterWindow = false;
        int exitCode = -1;  // -1 when the child ended by a signal
        int exitSignal = 0;
        double wallSeconds = 0;
        ResourceUsage usage;
        std::optional<ReceiveRateSampler::Figures> rate;
    };

    static Result run(const Options& options);

    // Writes the result as key=value lines.
    static void report(const Result& result);
};
