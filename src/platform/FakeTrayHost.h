#pragma once

#include "FakeTrayIcon.h"
#include "TrayHost.h"

// Hands out fake icons, docked or not from the start as the test says.
class FakeTrayHost : public TrayHost
{
public:
    explicit FakeTrayHost(bool docksAtOnce) : docked(docksAtOnce) {}

    std::unique_ptr<TrayIcon> createIcon(const juce::Image&, const juce::String&) override
    {
        auto icon = std::make_unique<FakeTrayIcon>();
        icon->docked = docked;
        icon->docksWhileWaitedFor = docksWhileWaitedFor;
        newestIcon = icon.get();
        return icon;
    }

    bool docked;
    bool docksWhileWaitedFor = false;
    FakeTrayIcon* newestIcon = nullptr; // owned by whoever asked for it
};
