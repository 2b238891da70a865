#pragma once

#include "BaseFormValue.h"

// An on/off field: a toggle that carries the label. A click reports at once, with the new state
// already readable; setting it from code reports nothing.
class CheckboxFormValue : public BaseFormValue, private juce::Button::Listener
{
public:
    CheckboxFormValue(const juce::String& labelText, const juce::String& descriptionText);
    ~CheckboxFormValue() override;

    bool getBoolValue() override;
    void setBoolValue(bool value) override;
    void enableField(bool enabled) override;
    int getRequiredHeight() override;
    void resized() override;

    juce::ToggleButton toggle;

private:
    void buttonClicked(juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CheckboxFormValue)
};
