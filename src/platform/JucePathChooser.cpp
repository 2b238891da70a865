#include "JucePathChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr bool useNativeChooser = false;

std::optional<juce::File> answerOf(const juce::FileChooser& chooser, bool confirmed)
{
    if (! confirmed || chooser.getResult() == juce::File())
        return std::nullopt;
    return chooser.getResult();
}
}

std::optional<juce::File> JucePathChooser::chooseFolder(const juce::String& title, const juce::File& start)
{
    juce::FileChooser chooser(title, start, "*", useNativeChooser);
    const bool confirmed = chooser.browseForDirectory();
    return answerOf(chooser, confirmed);
}

std::optional<juce::File> JucePathChooser::chooseFileToSave(const juce::String& title, const juce::File& start,
                                                            bool warnIfExists)
{
    juce::FileChooser chooser(title, start, "*", useNativeChooser);
    const bool confirmed = chooser.browseForFileToSave(warnIfExists);
    return answerOf(chooser, confirmed);
}

PathChooser& PathChooser::system()
{
    static JucePathChooser chooser;
    return chooser;
}
