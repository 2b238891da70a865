#include "X11DisplayCheck.h"

#include "Utf8Text.h"

#include <X11/Xlib.h>

#include <cstdlib>

juce::String X11DisplayCheck::findProblem()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0)
        return "DISPLAY is not set";

    Display* display = XOpenDisplay(name);
    if (display == nullptr)
        return "cannot open display " + Utf8Text::fromCString(name).quoted();
    XCloseDisplay(display);
    return {};
}
