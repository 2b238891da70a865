#pragma once

#include "BaseFormValue.h"

#include <vector>

// A choice among items, each under a nonzero id. Only the user's choices are reported (later,
// from the message loop); setting from code reports nothing. An id that no item has selects
// nothing, and the field then reads 0.
class ComboFormValue : public BaseFormValue, private juce::ComboBox::Listener
{
public:
    struct Item
    {
        juce::String text;
        int id;
    };

    ComboFormValue(const juce::String& labelText, const juce::String& descriptionText);
    ComboFormValue(const juce::String& labelText, const juce::String& descriptionText, std::vector<Item> items);
    ~ComboFormValue() override;

    // Replaces the items, keeping the selected id (an empty box selects the first given item).
    // Items with id 0 or an empty text are left out.
    void setItems(std::vector<Item> items);

    int getIntValue() override;
    juce::String getStringValue() override;
    void setIntValue(int id) override;
    // Text that is not an optional sign followed by digits selects nothing.
    void setStringValue(const juce::String& value) override;
    void enableField(bool enabled) override;
    int getRequiredHeight() override;
    void resized() override;

    juce::ComboBox comboBox;

private:
    void comboBoxChanged(juce::ComboBox*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComboFormValue)
};
