#include "X11DropText.h"

#include "Utf8Text.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace
{
// Up to 4 MiB of text: far more than any list of links a drag carries.
constexpr long maxLongs = 1L << 20;

std::optional<juce::String> readTextProperty(Display* display, Window window, Atom property)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long numItems = 0, bytesLeft = 0;
    unsigned char* data = nullptr;
    const int result = XGetWindowProperty(display, window, property, 0, maxLongs, False, AnyPropertyType, &actualType,
                                          &actualFormat, &numItems, &bytesLeft, &data);
    const std::unique_ptr<unsigned char, decltype(&XFree)> owned(data, XFree);
    if (result != Success || data == nullptr || actualFormat != 8)
        return juce::String();

    // A list cut short would have its last link fetched from a shorter address: the caller then
    // takes what the framework decoded instead.
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (bytesLeft > 0)
    {
        juce::Logger::writeToLog("Dropped text over " + juce::String(maxLongs * 4) + " bytes was not read");
        return juce::String();
    }
    if (! Utf8Text::isWellFormed(bytes, numItems))
    {
        juce::Logger::writeToLog("Dropped text that is not UTF-8 was refused");
        return std::nullopt;
    }
    return Utf8Text::fromBytes(bytes, numItems);
}
}

std::optional<juce::String> X11DropText::readLastDrop(juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return juce::String();

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return juce::String();

    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto property = XInternAtom(display, dropProperty, True);
    const auto text = property == None ? std::optional<juce::String>(juce::String()) : readTextProperty(display, window, property);
    XCloseDisplay(display);
    return text;
}
