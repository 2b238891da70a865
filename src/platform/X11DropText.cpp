#include "X11DropText.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// Up to 4 MiB of text: far more than any list of links a drag carries.
constexpr long maxLongs = 1L << 20;

juce::String readTextProperty(Display* display, Window window, Atom property)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long numItems = 0, bytesLeft = 0;
    unsigned char* data = nullptr;
    const int result = XGetWindowProperty(display, window, property, 0, maxLongs, False, AnyPropertyType, &actualType,
                                          &actualFormat, &numItems, &bytesLeft, &data);
    juce::String text;
    if (result == Success && data != nullptr && actualFormat == 8)
        text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int) numItems);
    if (data != nullptr)
        XFree(data);
    return text;
}
}

juce::String X11DropText::readLastDrop(juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};

    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto property = XInternAtom(display, dropProperty, True);
    const auto text = property == None ? juce::String() : readTextProperty(display, window, property);
    XCloseDisplay(display);
    return text;
}
