#pragma once

#include <functional>

// What the program does when the X server goes away (the session ends, the display crashes).
// Xlib reports a broken connection to one process-wide handler and ends the process as soon as
// that handler returns, so the program's own shut-down would never run. The handler installed
// here runs the shut-down it is given, which must not touch the display, and then ends the
// process itself with status 1.
class X11ConnectionLoss
{
public:
    static constexpr int exitStatus = 1;

    // Replaces whatever handler was there; call once the framework has opened its own
    // connection, which installs the framework's handler.
    static void install(std::function<void()> shutDownWithoutDisplay);

    X11ConnectionLoss() = delete;
};
