#include "MinimisedStart.h"

#include "X11FrameworkDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

void MinimisedStart::request(juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;

    X11FrameworkDisplay::use([handle = (Window) peer->getNativeHandle()](Display* display) {
        XWMHints* hints = XGetWMHints(display, handle);
        XWMHints fresh {};
        XWMHints* target = hints != nullptr ? hints : &fresh;
        target->flags |= StateHint;
        target->initial_state = IconicState;
        XSetWMHints(display, handle, target);
        XSync(display, False);
        if (hints != nullptr)
            XFree(hints);
    });
}
