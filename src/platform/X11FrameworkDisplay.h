#pragma once

#include <functional>

struct _XDisplay; // Xlib's Display, kept out of our headers with Xlib's macros

// The framework's own connection to the X server, shared by the short requests the message thread
// makes about this program's own windows (their hints, a drop's data, a clipboard claim): they need
// no connection of their own, and on the connection that made the windows they come in order after
// everything the framework asked before. The framework's display lock is held while they run.
class X11FrameworkDisplay
{
public:
    // Runs request on the framework's connection, or returns false without running it when the
    // framework has none (no window made yet, no X server). Message thread.
    static bool use(const std::function<void(_XDisplay*)>& request);

    X11FrameworkDisplay() = delete;
};
