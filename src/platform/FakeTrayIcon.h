#pragma once

#include "TrayIcon.h"

// A tray icon whose docking the test decides.
class FakeTrayIcon : public TrayIcon
{
public:
    bool isDocked() override { return docked; }

    bool waitUntilDocked(int) override
    {
        ++waits;
        if (docksWhileWaitedFor)
            docked = true;
        return docked;
    }

    void setDocked(bool nowDocked)
    {
        docked = nowDocked;
        if (onDockingChanged)
            onDockingChanged();
    }

    bool docked = false;
    bool docksWhileWaitedFor = false; // a host that docks the icon a moment after it was created
    int waits = 0;
};
