#pragma once

#include "TextFormValue.h"

// A text field that shows a bullet for every character.
class PasswordFormValue : public TextFormValue
{
public:
    PasswordFormValue(const juce::String& labelText, const juce::String& descriptionText);
};
