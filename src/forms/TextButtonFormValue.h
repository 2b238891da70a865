#pragma once

#include "BaseFormValue.h"

// A push button inside a form; a click reports a value change at once. Disabling the field
// disables the button too, so a field that looks disabled never acts.
class TextButtonFormValue : public BaseFormValue, private juce::Button::Listener
{
public:
    TextButtonFormValue(const juce::String& labelText, const juce::String& descriptionText);
    ~TextButtonFormValue() override;

    void enableField(bool enabled) override;
    int getRequiredHeight() override;
    void resized() override;

    juce::TextButton button;

private:
    void buttonClicked(juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextButtonFormValue)
};
