#pragma once

#include "KelLogger.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The lines of the program's log, one row each, read from the logger whenever a row is drawn.
class LogViewerList : public juce::ListBox, public juce::ListBoxModel
{
public:
    static constexpr float fontHeight = 14.0f;
    static constexpr int textX = 5;

    LogViewerList();
    ~LogViewerList() override = default;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;

    // Not owned; null shows no lines.
    KelLogger* logger = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LogViewerList)
};
