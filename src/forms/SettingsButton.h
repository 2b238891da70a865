#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A dialog button of a form (OK, Cancel, Add ...), known to the form by its id.
class SettingsButton : public juce::TextButton
{
public:
    SettingsButton(const juce::String& text, int id) : juce::TextButton(text), buttonId(id) {}

    const int buttonId;
};
