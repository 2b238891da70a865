#include "TextButtonFormValue.h"

namespace
{
constexpr int height = 35;
constexpr int maximumButtonWidth = 125;
}

TextButtonFormValue::TextButtonFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : BaseFormValue(labelText, descriptionText), button(labelText)
{
    removeChildComponent(&label);
    removeChildComponent(&description);
    addAndMakeVisible(button);
    button.addListener(this);
}

TextButtonFormValue::~TextButtonFormValue()
{
    button.removeListener(this);
}

void TextButtonFormValue::enableField(bool enabled)
{
    BaseFormValue::enableField(enabled);
    button.setEnabled(enabled);
}

int TextButtonFormValue::getRequiredHeight()
{
    return height;
}

void TextButtonFormValue::resized()
{
    button.setBounds(0, 0, juce::jmin(getWidth(), maximumButtonWidth), getHeight());
}

void TextButtonFormValue::buttonClicked(juce::Button*)
{
    reportValueChanged();
}
