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

bool ShellFixture::makeActive(juce::Component& window)
{
    for (int i = 0; i < 1000 && ! juce::Process::isForegroundProcess(); ++i)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;
        // The framework may miss the focus event of a window that had the X focus already, and
        // asks for the focus only while the window lacks it: the focus goes away for a moment.
        if (peer->isFocused())
        {
            if (Display* display = XOpenDisplay(nullptr))
            {
                XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
                XCloseDisplay(display);
            }
        }
        peer->grabFocus();
        pump(20);
    }
    return juce::Process::isForegroundProcess();
}
