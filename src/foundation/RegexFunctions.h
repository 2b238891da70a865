#pragma once

#include <juce_core/juce_core.h>

// Regular-expression helpers over the UTF-8 bytes of a text.
class RegexFunctions
{
public:
    // Replaces every match of the ECMAScript pattern in text by replacement, which is read with
    // the ECMAScript replacement rules ("$&" is the match, "$$" a dollar sign). Matching works
    // on bytes, so a character class sees each byte of a multi-byte character on its own.
    // Throws std::regex_error for an invalid pattern.
    static juce::String replace(const juce::String& text, const juce::String& pattern,
                                const juce::String& replacement);
};
