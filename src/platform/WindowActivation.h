#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Brings the program's window to the user: the Linux form of activating the application.
class WindowActivation
{
public:
    // A visible window is un-minimised when minimised, then raised with keyboard focus. A hidden
    // window is left alone: on X11 raising or restoring it would map it behind JUCE's back, and
    // hiding it would then no longer work.
    static void activate(juce::Component& window);

    // Makes the window visible first, so that activate always reaches it (second launch, tray
    // menu, a click on a notification).
    static void showAndActivate(juce::Component& window);

    WindowActivation() = delete;
};
