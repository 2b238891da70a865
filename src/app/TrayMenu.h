#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The tray menu's item ids, which are also its results (0: dismissed without a choice).
enum class TrayMenuCommand
{
    showWindow = 1,
    exit = 2,
    checkForUpdates = 3
};

// The tray icon's menu: built here for the icon, the tests and the screenshots alike.
class TrayMenu
{
public:
    // Show the window, check for updates, a separator, exit; all enabled and unticked.
    static juce::PopupMenu build();

    // Acts on a menu result: showWindow shows and activates window; checkForUpdates asks the
    // running manager for a check reported as asked for by the user; exit calls quit; anything
    // else does nothing.
    static void perform(int result, juce::Component& window, const std::function<void()>& quit);

    TrayMenu() = delete;
};
