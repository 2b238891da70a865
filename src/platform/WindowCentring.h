#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where a new window of the program opens: centred over the window the user is working in, never
// wherever the window system happens to put it. Which window has the keyboard focus is no guide:
// the window system hands the focus over some time after a window is shown, and not at all while
// the user works in another program.
class WindowCentring
{
public:
    // The window a new window opens over: the modal window the user is answering (a dialog that
    // opens a chooser or another dialog), else the program's active window, else its first showing
    // window, which is the main window. Never `opening` itself; null when no window shows.
    static juce::Component* findWindowToOpenOver(const juce::Component* opening = nullptr);

    // Centres the window over findWindowToOpenOver, keeping it on that window's screen; on the
    // screen's centre when there is none.
    static void centre(juce::TopLevelWindow& window);

    WindowCentring() = delete;
};
