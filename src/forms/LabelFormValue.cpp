#include "LabelFormValue.h"

namespace
{
constexpr int height = 25;
constexpr float fontHeight = 17.0f;
}

LabelFormValue::LabelFormValue(const juce::String& labelText) : BaseFormValue(labelText, {})
{
    label.font = juce::Font(fontHeight);
}

int LabelFormValue::getRequiredHeight()
{
    return height;
}

void LabelFormValue::resized()
{
    label.setBounds(0, 0, getWidth(), juce::jmin(getHeight(), height));
}
