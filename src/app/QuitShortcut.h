#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Ctrl+Q quits from every window of the program (the main window, a dialog, the log), as the
// application menu's Quit does where there is one. Each window the keyboard focus enters gets it
// as a key listener, so a Ctrl+Q that no component inside took reaches it there.
class QuitShortcut : private juce::FocusChangeListener, private juce::KeyListener
{
public:
    explicit QuitShortcut(std::function<void()> quit);
    ~QuitShortcut() override;

    static bool isQuitKey(const juce::KeyPress& key);

    // Listens to the window that holds this component, as it does once the focus enters it.
    void watchWindowOf(juce::Component& component);

private:
    void globalFocusChanged(juce::Component* focused) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    const std::function<void()> quit;
    juce::Array<juce::Component::SafePointer<juce::Component>> windows;

    JUCE_DECLARE_NON_COPYABLE(QuitShortcut)
};
