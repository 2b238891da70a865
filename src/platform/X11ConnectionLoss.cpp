#include "X11ConnectionLoss.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <unistd.h>

namespace
{
// Xlib's handler is a plain function, so what it runs has to be reachable from one.
std::function<void()>& shutDownToRun()
{
    static std::function<void()> shutDown;
    return shutDown;
}

constexpr int otherThreadWaitSeconds = 60;

[[noreturn]] int onConnectionLost(Display*)
{
    // Every connection breaks at once, and other threads may meet theirs. The shut-down runs on
    // the message thread, whose objects it deletes; any other thread waits for it to end the
    // process, bounded in case the message thread never notices.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        for (int second = 0; second < otherThreadWaitSeconds; ++second)
            ::sleep(1);
        ::_exit(X11ConnectionLoss::exitStatus);
    }
    // Met again from within the shut-down: it touched the display after all and cannot go on.
    static bool entered = false;
    if (entered)
        ::_exit(X11ConnectionLoss::exitStatus);
    entered = true;

    juce::Logger::writeToLog("The connection to the X display was lost; shutting down");
    if (auto& shutDown = shutDownToRun())
        shutDown();
    // Not exit(): the framework's own clean-up at exit would talk to the display again.
    ::_exit(X11ConnectionLoss::exitStatus);
}
}

void X11ConnectionLoss::install(std::function<void()> shutDownWithoutDisplay)
{
    shutDownToRun() = std::move(shutDownWithoutDisplay);
    XSetIOErrorHandler(onConnectionLost);
}
