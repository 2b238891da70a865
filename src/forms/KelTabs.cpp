#include "KelTabs.h"

const juce::Colour KelTabs::currentTabColour { 0xff0079d4 };
const juce::Colour KelTabs::otherTabColour { 0x00000000 };

KelTabs::KelTabs() : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop)
{
    setOutline(0);
}

void KelTabs::currentTabChanged(int, const juce::String&)
{
    recolourTabs();
}

void KelTabs::recolourTabs()
{
    const int current = getCurrentTabIndex();
    for (int index = 0; index < getNumTabs(); ++index)
        setTabBackgroundColour(index, index == current ? currentTabColour : otherTabColour);
}
