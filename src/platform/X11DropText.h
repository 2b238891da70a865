#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The text a drag from another program offered, byte for byte. The framework hands a dropped link
// list over as file names with every %xx already decoded, which changes links: a signed
// "?sig=a%2Fb%2Bc" would be fetched as "?sig=a/b+c". The drag's own text stays on the window it
// was dropped on, in the property the framework fetched it into, and is read from there.
class X11DropText
{
public:
    // The text of the last drop onto the window of this component, or empty when there is none
    // (no display, no drop yet, or the window has no native peer) or it is longer than the read
    // limit. No text at all when it is not well-formed UTF-8: such bytes hold no link, and what
    // the framework made of them is no better.
    static std::optional<juce::String> readLastDrop(juce::Component& component);

    // The property of the drop target's window that the framework converts the drag's
    // selection into; it is left in place after the drop.
    static constexpr const char* dropProperty = "JXSelectionWindowProperty";

    X11DropText() = delete;
};
