#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Tabs along the top with no outline; the current tab is drawn in the accent colour, the others
// not at all, after every change of tab.
class KelTabs : public juce::TabbedComponent
{
public:
    KelTabs();

    void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

    // Gives every tab its colour for the current tab.
    void recolourTabs();

    static const juce::Colour currentTabColour;
    static const juce::Colour otherTabColour;
};
