#include "CheckboxFormValue.h"

CheckboxFormValue::CheckboxFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : BaseFormValue(labelText, descriptionText), toggle(labelText)
{
    // The toggle shows the label and fills the field: neither span is shown.
    removeChildComponent(&label);
    removeChildComponent(&description);
    addAndMakeVisible(toggle);
    toggle.addListener(this);
}

CheckboxFormValue::~CheckboxFormValue()
{
    toggle.removeListener(this);
}

bool CheckboxFormValue::getBoolValue()
{
    return toggle.getToggleState();
}

void CheckboxFormValue::setBoolValue(bool value)
{
    toggle.setToggleState(value, juce::dontSendNotification);
}

void CheckboxFormValue::enableField(bool enabled)
{
    BaseFormValue::enableField(enabled);
    toggle.setEnabled(enabled);
}

int CheckboxFormValue::getRequiredHeight()
{
    return 25;
}

void CheckboxFormValue::resized()
{
    toggle.setBounds(getLocalBounds());
}

void CheckboxFormValue::buttonClicked(juce::Button*)
{
    reportValueChanged();
}
