#pragma once

#include <juce_core/juce_core.h>

// The day this program was built, as the About tab shows it: "12 Dec 2026" (day of the month
// without a leading zero, English month, four-digit year).
class BuildDate
{
public:
    // The date the compiler stamped into BuildDate.cpp.
    static juce::String text();

    // Turns a compiler date ("Dec 12 2026", "Dec  2 2026") into the shown form; a text of any
    // other shape is returned trimmed, as it is.
    static juce::String fromCompilerDate(const juce::String& compilerDate);

    BuildDate() = delete;
};
