#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

class TrayIcon;

// Where the program's tray icon comes from: the desktop's system tray, or a fake in tests.
class TrayHost
{
public:
    virtual ~TrayHost() = default;

    // The icon lives until it is deleted and docks in whichever host the desktop has meanwhile.
    virtual std::unique_ptr<TrayIcon> createIcon(const juce::Image& picture, const juce::String& title) = 0;

    // XEmbed icons on the X display; without a display the icon never docks.
    static TrayHost& system();
};
