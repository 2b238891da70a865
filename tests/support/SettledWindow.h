#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Waits on real windows of the test display. A window manager answers a newly shown window some
// time later (it reparents, places and maps it, and may resize it); a test that reads a window's
// size, place or focus waits for that answer here, and bounds only a hang with its deadline.
class SettledWindow
{
public:
    // True once the window manager has taken the window on (viewable, with its WM_STATE) and the
    // place and size that JUCE believes the window has are those of the X server, so any answer
    // already sent has been heard. False when the deadline passes first, or without a display.
    static bool waitUntilSettled(juce::Component& window, int deadlineMilliseconds = 20000);

    // True once the window holds the X keyboard focus and the window manager, when it names an
    // active window, names this one: it has then finished moving the focus to it.
    static bool waitUntilFocused(juce::Component& window, int deadlineMilliseconds = 20000);

    // True once the window manager has handled every event sent to it before the call: a window
    // mapped now has been taken on. A test whose windows the window manager may have taken on
    // (an icon a quitting tray handed to the root window) waits for this before the next test
    // creates windows, which can get the same X ids on a fresh connection. True at once without
    // a window manager.
    static bool waitForWindowManagerToCatchUp(int deadlineMilliseconds = 20000);

    // Delivers messages until the condition holds; false when the deadline passes first.
    static bool waitFor(const std::function<bool()>& condition, int deadlineMilliseconds = 20000);

    SettledWindow() = delete;
};
