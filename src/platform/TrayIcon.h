#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The program's icon in the desktop's system tray. It docks whenever a tray host is there, also one
// that starts later or replaces another, and it tells its owner when the user can or can no longer
// see it.
class TrayIcon
{
public:
    virtual ~TrayIcon() = default;

    // True only while a host has embedded the icon and shows it at a usable size: then, and only
    // then, the user can get back to a hidden window through it.
    virtual bool isDocked() = 0;

    // For start-up, when the host may dock the icon a moment after it was created: waits for the
    // docking, without dispatching any other message, until the deadline. Returns at once when no
    // host is there.
    virtual bool waitUntilDocked(int timeoutMilliseconds) = 0;

    // Below this the icon is too small to see or hit; bars with small fonts (i3bar) give 15.
    static constexpr int smallestUsableSize = 12;

    // Called on the message thread whenever isDocked() may have changed its answer.
    std::function<void()> onDockingChanged;
    // Called on the message thread when the user presses any button on the icon (not the wheel).
    std::function<void()> onPress;
};
