#include "ChildTabbedComponent.h"

ChildTabbedComponent::ChildTabbedComponent()
{
    viewport.setViewedComponent(&content, false);
    addAndMakeVisible(viewport);
}

void ChildTabbedComponent::addValue(BaseFormValue* value, int sectionIndex)
{
    while (sections.size() <= sectionIndex)
        content.addAndMakeVisible(sections.add(new BaseFormSection()));
    sections[sectionIndex]->addValue(value);
}

int ChildTabbedComponent::getContentHeight()
{
    int height = 0;
    for (auto* section : sections)
        height += section->getFieldsHeight() + 2 * BaseFormSection::padding + sectionGap;
    return height - sectionGap;
}

void ChildTabbedComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff202020));
}

void ChildTabbedComponent::resized()
{
    viewport.setBounds(getLocalBounds());
    layOutSections();
}

void ChildTabbedComponent::layOutSections()
{
    const int contentHeight = getContentHeight();
    const int width = getHeight() > contentHeight ? getWidth()
                                                  : getWidth() - getLookAndFeel().getDefaultScrollbarWidth();
    content.setSize(juce::jmax(0, width), juce::jmax(0, contentHeight));

    auto area = content.getLocalBounds();
    for (auto* section : sections)
    {
        const int sectionHeight = section->getFieldsHeight() + 2 * BaseFormSection::padding;
        section->setBounds(area.removeFromTop(juce::jmin(sectionHeight, area.getHeight())));
        section->resized(); // a section whose size did not change still lays out shown or hidden fields
        area.removeFromTop(juce::jmin(sectionGap, area.getHeight()));
    }
}
