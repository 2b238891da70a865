#include "KelToolbarButton.h"

KelToolbarButton::KelToolbarButton(int id)
    : juce::DrawableButton("KelToolbarButton", juce::DrawableButton::ImageStretched), commandId(id)
{
    setEdgeIndent(0);
    setColour(juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
}
