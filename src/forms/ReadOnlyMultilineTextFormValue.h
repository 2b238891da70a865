#pragma once

#include "MultiLineTextFormValue.h"

// Two word-wrapped lines the user can read but not change.
class ReadOnlyMultilineTextFormValue : public MultiLineTextFormValue
{
public:
    ReadOnlyMultilineTextFormValue(const juce::String& labelText, const juce::String& descriptionText);
};
