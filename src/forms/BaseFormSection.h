#pragma once

#include "BaseFormValue.h"

// A group of fields on a form page, stacked from the top at the height each asks for; hidden
// fields take no room.
class BaseFormSection : public juce::Component
{
public:
    // Takes ownership of the field and shows it.
    void addValue(BaseFormValue* value);

    // The height the visible fields need, without the section's padding.
    int getFieldsHeight();

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::OwnedArray<BaseFormValue> values;

    static constexpr int padding = 10;
    static constexpr int fieldGap = 5;
};
