#include "X11DropText.h"

#include "X11FrameworkDisplay.h"
#include "X11TextProperty.h"

#include <X11/Xlib.h>

namespace
{
std::optional<juce::String> readDropProperty(Display* display, Window window, Atom property)
{
    const auto reading = X11TextProperty::read(display, window, property);
    switch (reading.outcome)
    {
        case X11TextProperty::Outcome::text:
            return reading.text;
        case X11TextProperty::Outcome::tooLarge:
            // A list cut short would have its last link fetched from a shorter address: the
            // caller then takes what the framework decoded instead.
            juce::Logger::writeToLog("Dropped text over " + juce::String(X11TextProperty::maxBytes)
                                     + " bytes was not read");
            return juce::String();
        case X11TextProperty::Outcome::notUtf8:
            juce::Logger::writeToLog("Dropped text that is not UTF-8 was refused");
            return std::nullopt;
        case X11TextProperty::Outcome::none:
            break;
    }
    return juce::String();
}
}

std::optional<juce::String> X11DropText::readLastDrop(juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return juce::String();

    std::optional<juce::String> text = juce::String();
    // The framework fetched the drop on its own connection; the property is read there too.
    X11FrameworkDisplay::use([&](Display* display) {
        const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        const auto property = XInternAtom(display, dropProperty, True);
        if (property != None)
            text = readDropProperty(display, window, property);
    });
    return text;
}
