#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text a drag from another program offered, byte for byte. The framework hands a dropped link
// list over as file names with every %xx already decoded, which changes links: a signed
// "?sig=a%2Fb%2Bc" would be fetched as "?sig=a/b+c". The drag's own text stays on the window it
// was dropped on, in the property the framework fetched it into, and is read from there.
class X11DropText
{
public:
    // The text of the last drop onto the window of this component, or empty when there is none
    // (no display, no drop yet, or the window has no native peer) or it cannot be taken as it
    // was offered (longer than the read limit, or not UTF-8).
    static juce::String readLastDrop(juce::Component& component);

    // The property of the drop target's window that the framework converts the drag's
    // selection into; it is left in place after the drop.
    static constexpr const char* dropProperty = "JXSelectionWindowProperty";

    X11DropText() = delete;
};
