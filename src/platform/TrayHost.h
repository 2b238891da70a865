#pragma once

// Whether the desktop has a system tray (a notification-area host) that can hold the program's icon.
class TrayHost
{
public:
    virtual ~TrayHost() = default;

    virtual bool isPresent() = 0;

    // The X11 answer: the selection _NET_SYSTEM_TRAY_S<screen> has an owner. Asked on a display
    // connection of its own, so it never disturbs JUCE's; no display means no host.
    static TrayHost& system();
};
