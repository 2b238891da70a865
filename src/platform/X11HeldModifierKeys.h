#pragma once

#include "HeldModifierKeys.h"

#include <juce_core/juce_core.h>

// Reads the held modifier keys from the X server through a display connection of its own: the
// framework's own modifier query only sees keys pressed in this program's windows, while the
// bypass key is held in the browser.
//
// The connection is opened on the first query, once: without a reachable X server no key ever
// counts as held. Alt is the Mod1 modifier, Command the Super key (Mod4). Safe from any thread.
class X11HeldModifierKeys : public HeldModifierKeys
{
public:
    // displayName as XOpenDisplay takes it; empty means the DISPLAY environment variable.
    explicit X11HeldModifierKeys(juce::String displayName = {});
    ~X11HeldModifierKeys() override;

    int getHeldKeys() override;

    // Turns an X11 key-and-button mask (as XQueryPointer reports it) into Key flags.
    static int keysFromX11Mask(unsigned int mask);

private:
    void openDisplayOnce();

    const juce::String displayName;
    juce::CriticalSection lock;
    bool openAttempted = false;
    void* display = nullptr; // a Display*, kept opaque so Xlib's macros stay out of our headers

    JUCE_DECLARE_NON_COPYABLE(X11HeldModifierKeys)
};
