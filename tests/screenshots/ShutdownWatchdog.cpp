#include "ShutdownWatchdog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
std::atomic<const char*> currentStep { "" };
std::atomic<bool> started { false };
}

void ShutdownWatchdog::start(int boundMilliseconds, const char* firstStep)
{
    step(firstStep);
    if (started.exchange(true))
        return;
    // Detached: a normal exit simply ends it. It touches nothing but the step text and stderr,
    // so it is safe while the rest of the process is being torn down.
    std::thread([boundMilliseconds] {
        std::this_thread::sleep_for(std::chrono::milliseconds(boundMilliseconds));
        std::fprintf(stderr, "kel_screenshots: shutting down did not finish within %d ms (stuck in: %s); ending the run\n",
                     boundMilliseconds, currentStep.load());
        std::fflush(stderr);
        std::_Exit(failureStatus);
    }).detach();
}

void ShutdownWatchdog::step(const char* name)
{
    currentStep.store(name);
}
