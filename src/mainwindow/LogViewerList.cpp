#include "LogViewerList.h"

#include "FontFallback.h"

LogViewerList::LogViewerList() : juce::ListBox({}, nullptr)
{
    setModel(this);
}

int LogViewerList::getNumRows()
{
    return logger != nullptr ? logger->getNumMessages() : 0;
}

void LogViewerList::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool)
{
    if (logger == nullptr)
        return;
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    const bool hasColour = lookAndFeel.isColourSpecified(juce::Label::textColourId);
    g.setColour(hasColour ? lookAndFeel.findColour(juce::Label::textColourId) : juce::Colours::black);
    const auto message = logger->getMessageAtIndex(row);
    g.setFont(FontFallback::fontFor(juce::Font(fontHeight), message));
    g.drawText(message, textX, 0, width, height, juce::Justification::centredLeft, true);
}
