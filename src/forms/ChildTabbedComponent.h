#pragma once

#include "BaseFormSection.h"

// One page of a form: its sections, stacked in a scrolling view. When the sections need the
// page's full height or more, the content leaves room for the scroll bar.
class ChildTabbedComponent : public juce::Component
{
public:
    ChildTabbedComponent();

    // Adds the field to the section with that index, creating empty sections up to it.
    void addValue(BaseFormValue* value, int sectionIndex);

    // The height the sections need together.
    int getContentHeight();

    // Lays the sections out again, after fields were shown or hidden.
    void layOutSections();

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::OwnedArray<BaseFormSection> sections;
    juce::Viewport viewport;
    juce::Component content;

    static constexpr int sectionGap = 10;
};
