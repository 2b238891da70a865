#pragma once

#include <juce_core/juce_core.h>

// Whether the program can reach an X11 display. Without one the framework would carry on and
// fail only when the first window is made, long after the database and the listener came up.
class X11DisplayCheck
{
public:
    // Why no display can be used ("DISPLAY is not set", "cannot open display \":9\""), or an
    // empty text when the display named by DISPLAY answers.
    static juce::String findProblem();
};
