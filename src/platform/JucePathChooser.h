#pragma once

#include "PathChooser.h"

// JUCE's own chooser window, run modally on the message thread. The desktop's chooser
// (zenity/kdialog through JUCE) is avoided on purpose: that path leaves the calling window
// clickable, may open behind an always-on-top dialog, changes the process's working folder,
// sets WINDOWID while download threads run and trims the path it returns. JUCE's window is
// truly modal, comes to the front above always-on-top windows and draws in the program's
// look-and-feel.
class JucePathChooser : public PathChooser
{
public:
    std::optional<juce::File> chooseFolder(const juce::String& title, const juce::File& start) override;
    std::optional<juce::File> chooseFileToSave(const juce::String& title, const juce::File& start,
                                               bool warnIfExists) override;
};
