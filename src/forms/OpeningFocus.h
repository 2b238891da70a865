#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Gives a window that has just been shown the keyboard focus. The window system maps a new window
// some time after it is shown and refuses the focus until then, so asking once, at showing, is
// often too early: the request is repeated until the window holds the focus, the window is hidden,
// or the patience runs out (the user may have gone to another program meanwhile). Once the window
// has the focus, onFocused places it inside the window.
class OpeningFocus : private juce::Timer
{
public:
    OpeningFocus(juce::Component& window, std::function<void()> onFocused);
    ~OpeningFocus() override;

    bool isWaiting() const { return isTimerRunning(); }

    // Makes the window remember which of its children holds the keyboard focus. JUCE hands the
    // focus to a window that had not heard of its focus in time at the next focus event the
    // window system sends (the press of a key can be one), away from the field the user types
    // into; a remembered child gets it back instead.
    static void rememberFocus(juce::Component& window);

    static constexpr int retryMilliseconds = 20;
    static constexpr int patienceMilliseconds = 5000;

private:
    void timerCallback() override;
    bool tryFocus();

    juce::Component::SafePointer<juce::Component> window;
    std::function<void()> onFocused;
    juce::uint32 giveUpAt;

    JUCE_DECLARE_NON_COPYABLE(OpeningFocus)
};
