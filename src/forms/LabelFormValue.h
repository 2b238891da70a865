#pragma once

#include "BaseFormValue.h"

// A heading inside a section: the label alone, in a larger font.
class LabelFormValue : public BaseFormValue
{
public:
    explicit LabelFormValue(const juce::String& labelText);

    int getRequiredHeight() override;
    void resized() override;
};
