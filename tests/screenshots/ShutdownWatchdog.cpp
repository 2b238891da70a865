#include "ShutdownWatchdog.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace
{
std::atomic<const char*> currentStep { "" };
std::atomic<bool> started { false };

// Time for a sanitizer to write the stuck thread's stack before the run ends regardless.
constexpr auto stackReportBound = std::chrono::seconds(60);
}

void ShutdownWatchdog::start(int boundMilliseconds, const char* firstStep)
{
    step(firstStep);
    if (started.exchange(true))
        return;
    // The shut-down runs on the thread that starts the bound: where that thread hangs is what a
    // reader of a failed run needs to see.
    const pthread_t shutDownThread = pthread_self();
    // Detached: a normal exit simply ends it. It touches nothing but the step text and stderr,
    // so it is safe while the rest of the process is being torn down.
    std::thread([boundMilliseconds, shutDownThread] {
        std::this_thread::sleep_for(std::chrono::milliseconds(boundMilliseconds));
        std::fprintf(stderr, "kel_screenshots: shutting down did not finish within %d ms (stuck in: %s); ending the run\n",
                     boundMilliseconds, currentStep.load());
        std::fflush(stderr);
        // A sanitizer that handles aborts prints the stack of the thread the signal lands on.
        pthread_kill(shutDownThread, SIGABRT);
        std::this_thread::sleep_for(stackReportBound);
        std::_Exit(failureStatus);
    }).detach();
}

void ShutdownWatchdog::step(const char* name)
{
    currentStep.store(name);
}
