#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Asks the user for a place on disk: a folder, or a file to save to. Each call blocks until
// the user answers; std::nullopt means the user cancelled. What comes back is exactly what the
// user picked or typed: callers check it (a typed name may be a file, or lie in a folder that
// does not exist).
class PathChooser
{
public:
    virtual ~PathChooser() = default;

    virtual std::optional<juce::File> chooseFolder(const juce::String& title, const juce::File& start) = 0;

    // warnIfExists: the chooser asks before an existing file is picked.
    virtual std::optional<juce::File> chooseFileToSave(const juce::String& title, const juce::File& start,
                                                       bool warnIfExists) = 0;

    // The program's own chooser, shared by the whole program; message thread only.
    static PathChooser& system();
};
