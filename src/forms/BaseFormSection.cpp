#include "BaseFormSection.h"

void BaseFormSection::addValue(BaseFormValue* value)
{
    values.add(value);
    addAndMakeVisible(value);
}

int BaseFormSection::getFieldsHeight()
{
    int height = 0;
    for (int index = 0; index < values.size(); ++index)
    {
        auto* value = values[index];
        if (! value->isVisible())
            continue;
        height += value->getRequiredHeight();
        if (index != values.size() - 1)
            height += fieldGap;
    }
    return height;
}

void BaseFormSection::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff282829));
}

void BaseFormSection::resized()
{
    auto area = getLocalBounds().reduced(padding);
    area.setSize(juce::jmax(0, area.getWidth()), juce::jmax(0, area.getHeight()));
    for (auto* value : values)
    {
        if (! value->isVisible())
            continue;
        value->setBounds(area.removeFromTop(juce::jmin(value->getRequiredHeight(), area.getHeight())));
        area.removeFromTop(juce::jmin(fieldGap, area.getHeight()));
    }
}
