#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The table's two marks for whether a download can resume after a stop: a green disc with a
// check, or a red disc with a cross. Parsed once, drawn many times.
class ResumeIcons
{
public:
    ResumeIcons();

    const juce::Drawable& get(bool canResume) const { return canResume ? *resumable : *notResumable; }

private:
    std::unique_ptr<juce::Drawable> resumable;
    std::unique_ptr<juce::Drawable> notResumable;
};
