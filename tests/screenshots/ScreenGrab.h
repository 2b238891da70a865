#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pictures of the real test screen, for shots that need what the window system shows (menus in
// their own windows over the program's window).
class ScreenGrab
{
public:
    // The whole X screen as the user would see it; a null image without a display.
    static juce::Image wholeScreen();

    ScreenGrab() = delete;
};
