#include "BaseFormValue.h"

namespace
{
constexpr float disabledFieldAlpha = 0.8f;
}

BaseFormValue::BaseFormValue(const juce::String& labelText, const juce::String& descriptionText)
{
    label.text = labelText;
    description.text = descriptionText;
    if (labelText.isNotEmpty())
        addAndMakeVisible(label);
    if (descriptionText.isNotEmpty())
        addAndMakeVisible(description);
}

juce::String BaseFormValue::getStringValue()
{
    return {};
}

void BaseFormValue::setStringValue(const juce::String&) {}

int BaseFormValue::getIntValue()
{
    return 0;
}

bool BaseFormValue::getBoolValue()
{
    return false;
}

void BaseFormValue::setBoolValue(bool) {}

void BaseFormValue::setIntValue(int) {}

void BaseFormValue::grabKeyboardFocus() {}

void BaseFormValue::enableField(bool enabled)
{
    setAlpha(enabled ? 1.0f : disabledFieldAlpha);
    label.setEnabled(enabled);
    description.setEnabled(enabled);
}

void BaseFormValue::reportValueChanged()
{
    const int id = fieldId;
    report([id](FormValueListener& listener) { listener.onFieldValueChanged(id); });
}
