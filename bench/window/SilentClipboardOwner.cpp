#include "SilentClipboardOwner.h"

#include <chrono>
#include <poll.h>

SilentClipboardOwner::SilentClipboardOwner() : display(XOpenDisplay(nullptr))
{
    if (display == nullptr)
        return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    XSync(display, False);
}

SilentClipboardOwner::~SilentClipboardOwner()
{
    if (display == nullptr)
        return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

bool SilentClipboardOwner::owns() const
{
    return display != nullptr && XGetSelectionOwner(display, clipboard) == window;
}

void SilentClipboardOwner::hold(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
        }
        pollfd socket { ConnectionNumber(display), POLLIN, 0 };
        poll(&socket, 1, 50);
    }
}
