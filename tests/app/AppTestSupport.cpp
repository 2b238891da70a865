#include "AppTestSupport.h"

#include <X11/Xlib.h>

bool ShellFixture::isMappedOnServer(juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, (Window) peer->getNativeHandle(), &attributes);
    XCloseDisplay(display);
    return attributes.map_state != IsUnmapped;
}
