#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Asks the window manager to map a desktop window minimised. Minimising a window right after
// showing it races with the window manager handling the map; stating the wish before the window
// is mapped does not. Call after addToDesktop and before the window is first made visible.
class MinimisedStart
{
public:
    static void request(juce::Component& window);

    MinimisedStart() = delete;
};
