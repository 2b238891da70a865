#include "ComboFormValue.h"

namespace
{
constexpr int labelRowHeight = 20;
constexpr int comboRowHeight = 25;
constexpr int descriptionRowHeight = 20;

bool isWholeNumber(const juce::String& text)
{
    const auto digits = text.startsWithChar('-') || text.startsWithChar('+') ? text.substring(1) : text;
    return digits.isNotEmpty() && digits.containsOnly("0123456789");
}
}

ComboFormValue::ComboFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : BaseFormValue(labelText, descriptionText)
{
    addAndMakeVisible(comboBox);
    comboBox.addListener(this);
}

ComboFormValue::ComboFormValue(const juce::String& labelText, const juce::String& descriptionText,
                               std::vector<Item> items)
    : ComboFormValue(labelText, descriptionText)
{
    setItems(std::move(items));
}

ComboFormValue::~ComboFormValue()
{
    comboBox.removeListener(this);
}

void ComboFormValue::setItems(std::vector<Item> items)
{
    int keptId = items.empty() ? 0 : items.front().id;
    if (comboBox.getNumItems() > 0)
        keptId = getIntValue();

    comboBox.clear(juce::dontSendNotification);
    for (const auto& item : items)
        if (item.id != 0 && item.text.isNotEmpty())
            comboBox.addItem(item.text, item.id);

    setIntValue(keptId);
}

int ComboFormValue::getIntValue()
{
    return comboBox.getSelectedId();
}

juce::String ComboFormValue::getStringValue()
{
    return juce::String(getIntValue());
}

void ComboFormValue::setIntValue(int id)
{
    if (comboBox.indexOfItemId(id) >= 0)
        comboBox.setSelectedId(id, juce::dontSendNotification);
    else
        comboBox.setSelectedId(0, juce::dontSendNotification);
}

void ComboFormValue::setStringValue(const juce::String& value)
{
    const auto text = value.trim();
    setIntValue(isWholeNumber(text) ? text.getIntValue() : 0);
}

void ComboFormValue::enableField(bool enabled)
{
    BaseFormValue::enableField(enabled);
    comboBox.setEnabled(enabled);
}

int ComboFormValue::getRequiredHeight()
{
    return labelRowHeight + comboRowHeight + (description.text.isNotEmpty() ? descriptionRowHeight : 0);
}

void ComboFormValue::resized()
{
    auto area = getLocalBounds();
    label.setBounds(area.removeFromTop(labelRowHeight));
    comboBox.setBounds(area.removeFromTop(comboRowHeight));
    description.setBounds(area.removeFromTop(description.text.isNotEmpty() ? descriptionRowHeight : 0));
}

void ComboFormValue::comboBoxChanged(juce::ComboBox*)
{
    reportValueChanged();
}
