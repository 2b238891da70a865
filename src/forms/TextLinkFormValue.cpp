#include "TextLinkFormValue.h"

TextLinkFormValue::TextLinkFormValue(const juce::String& labelText)
    : BaseFormValue(labelText, {}), link(labelText, juce::URL())
{
    removeChildComponent(&label);
    link.setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(link);
    link.addListener(this);
}

TextLinkFormValue::~TextLinkFormValue()
{
    link.removeListener(this);
}

juce::String TextLinkFormValue::getStringValue()
{
    return link.getButtonText();
}

void TextLinkFormValue::setStringValue(const juce::String& value)
{
    if (value != link.getButtonText())
        link.setButtonText(value);
}

void TextLinkFormValue::enableField(bool enabled)
{
    BaseFormValue::enableField(enabled);
    link.setEnabled(enabled);
}

int TextLinkFormValue::getRequiredHeight()
{
    return 19;
}

void TextLinkFormValue::resized()
{
    link.setBounds(getLocalBounds());
}

void TextLinkFormValue::buttonClicked(juce::Button*)
{
    const int id = fieldId;
    report([id](FormValueListener& listener) { listener.onFieldClicked(id); });
}
