#include "X11HeldModifierKeys.h"

#include <X11/Xlib.h>

X11HeldModifierKeys::X11HeldModifierKeys(juce::String displayNameToUse)
    : displayName(std::move(displayNameToUse))
{
}

X11HeldModifierKeys::~X11HeldModifierKeys()
{
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

int X11HeldModifierKeys::getHeldKeys()
{
    const juce::ScopedLock scopedLock(lock);
    openDisplayOnce();
    if (display == nullptr)
        return 0;

    auto* x11 = static_cast<Display*>(display);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // The mask is filled in also when the pointer is on another screen (the call then returns
    // False), so the result is not checked.
    XQueryPointer(x11, DefaultRootWindow(x11), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    return keysFromX11Mask(mask);
}

int X11HeldModifierKeys::keysFromX11Mask(unsigned int mask)
{
    int keys = 0;
    if ((mask & ShiftMask) != 0)
        keys |= shift;
    if ((mask & ControlMask) != 0)
        keys |= ctrl;
    if ((mask & Mod1Mask) != 0)
        keys |= alt;
    if ((mask & Mod4Mask) != 0)
        keys |= command;
    return keys;
}

void X11HeldModifierKeys::openDisplayOnce()
{
    if (openAttempted)
        return;
    openAttempted = true;

    // Trying again on every request would make each one wait for a server that is not there.
    display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
}
