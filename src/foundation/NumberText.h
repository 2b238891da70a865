#pragma once

#include <juce_core/juce_core.h>

// Reads decimal integers from text the way the C library's atoi/atoll do (leading white space,
// an optional sign, then digits up to the first non-digit; no digit gives 0), except that a
// number outside the result type's range saturates to its minimum or maximum instead of being
// undefined.
class NumberText
{
public:
    static int toInt(const juce::String& text);
    static long long toInt64(const juce::String& text);
};
