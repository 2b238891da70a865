#pragma once

#include "KelToolbarButton.h"
#include "KelToolbarListener.h"
#include "TopLevelWindowDragger.h"

#include <map>

// A dark strip of small icon buttons: a left group packed from the left end, a right group from
// the right end. A click reaches every listener with the button's command id. The empty part of
// the strip drags the window it sits in.
class KelToolbarBase : public juce::Component, private juce::Button::Listener
{
public:
    KelToolbarBase();
    ~KelToolbarBase() override;

    void addLeftButton(int commandId, const char* svgData, int svgSize, const juce::String& tooltip);
    void addRightButton(int commandId, const char* svgData, int svgSize, const juce::String& tooltip);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::OwnedArray<KelToolbarButton> leftButtons;
    juce::OwnedArray<KelToolbarButton> rightButtons;
    // By command id, for owners that enable and disable buttons; a later button under the same
    // id replaces the earlier one here.
    std::map<int, KelToolbarButton*> buttons;
    int buttonSize = 0;
    int gap = 0;
    int xMargin = 0;
    int yMargin = 0;
    TopLevelWindowDragger windowDragger;
    juce::Array<KelToolbarListener*> listeners;

    static const juce::Colour iconColour;

protected:
    KelToolbarButton* createButton(const char* svgData, int svgSize, int commandId, const juce::String& tooltip);

private:
    void buttonClicked(juce::Button* button) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelToolbarBase)
};
