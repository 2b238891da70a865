#include "PasswordFormValue.h"

PasswordFormValue::PasswordFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : TextFormValue(labelText, descriptionText)
{
    editor.setPasswordCharacter(static_cast<juce::juce_wchar>(0x2022));
}
