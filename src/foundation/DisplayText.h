#pragma once

#include <juce_core/juce_core.h>

// Texts from outside made safe to show. (Stand-in until the shared helper lands.)
class DisplayText
{
public:
    static constexpr int maxFileNameLength = 1024;
    static juce::String forFileName(const juce::String& name);
};
