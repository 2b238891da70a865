#include "X11TrayHost.h"

#include <X11/Xlib.h>

#include <string>

bool X11TrayHost::isPresent()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;

    const auto selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, selectionName.c_str(), True);
    // An atom nobody ever created cannot have an owner.
    const bool owned = selection != None && XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned;
}

TrayHost& TrayHost::system()
{
    static X11TrayHost host;
    return host;
}
