#include "MinimisedStart.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

void MinimisedStart::request(juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;

    // A connection of our own: the hints belong to the window, not to the connection that sets them.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;

    const auto handle = (Window) peer->getNativeHandle();
    XWMHints* hints = XGetWMHints(display, handle);
    XWMHints fresh {};
    XWMHints* target = hints != nullptr ? hints : &fresh;
    target->flags |= StateHint;
    target->initial_state = IconicState;
    XSetWMHints(display, handle, target);
    XSync(display, False);
    if (hints != nullptr)
        XFree(hints);
    XCloseDisplay(display);
}
