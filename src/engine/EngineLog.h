#pragma once

#include <juce_core/juce_core.h>

// Where the engine's own lines go: the program's logger, or standard error while there is none
// (tools and tests that install no logger still see what went wrong).
class EngineLog
{
public:
    static void write(const juce::String& text);
};
