#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One line of text that its owner configures through the public members. Clicks pass through it
// to whatever lies underneath. Disabled (itself or through a parent), it draws at half alpha;
// text that does not fit ends in an ellipsis.
class TextSpan : public juce::Component
{
public:
    TextSpan();

    void paint(juce::Graphics& g) override;
    void enablementChanged() override;

    juce::String text;
    juce::Justification justification = juce::Justification::left;
    juce::Colour colour = juce::Colours::white;
    juce::Font font { 14.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextSpan)
};
