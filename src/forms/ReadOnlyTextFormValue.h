#pragma once

#include "TextFormValue.h"

// A text field whose editor is always disabled: it shows a value the user cannot change.
class ReadOnlyTextFormValue : public TextFormValue
{
public:
    ReadOnlyTextFormValue(const juce::String& labelText, const juce::String& descriptionText);
};
