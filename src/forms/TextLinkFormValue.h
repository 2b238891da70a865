#pragma once

#include "BaseFormValue.h"

// A link without an address: a click is reported as onFieldClicked, and the dialog decides what
// it opens.
class TextLinkFormValue : public BaseFormValue, private juce::Button::Listener
{
public:
    explicit TextLinkFormValue(const juce::String& labelText);
    ~TextLinkFormValue() override;

    juce::String getStringValue() override;
    void setStringValue(const juce::String& value) override;
    void enableField(bool enabled) override;
    int getRequiredHeight() override;
    void resized() override;

    juce::HyperlinkButton link;

private:
    void buttonClicked(juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextLinkFormValue)
};
