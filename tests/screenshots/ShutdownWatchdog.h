#pragma once

// Bounds the time from the last picture to the end of the process. Shutting down runs the
// program's own service steps and JUCE's teardown; should one of them hang, the run ends with a
// message naming the step it was in, an abort on the hung thread (a sanitizer build that handles
// aborts prints its stack) and a failure status, instead of holding the test run until its
// timeout with nothing to show where it stuck.
class ShutdownWatchdog
{
public:
    static constexpr int failureStatus = 3;

    // Starts the bound once; later calls only note the step.
    static void start(int boundMilliseconds, const char* firstStep);

    // Notes the step the shut-down is in now; the text must outlive the process (a literal).
    static void step(const char* name);
};
