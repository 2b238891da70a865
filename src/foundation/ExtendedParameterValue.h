#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A header parameter in its extended form, charset'language'percent-encoded bytes, as servers
// send file names that are not plain ASCII: filename*=UTF-8''na%C3%AFve.pdf. The bytes are
// decoded first and only then read in their charset, so an escape can never smuggle in bytes
// that the charset does not allow.
class ExtendedParameterValue
{
public:
    // The text of value, or nothing when it is not a well-formed extended value: a charset other
    // than UTF-8 or ISO-8859-1, a broken escape, bytes that are not UTF-8 under that charset, or
    // a zero byte (which would cut the text short, dropping e.g. an extension).
    static std::optional<juce::String> decode(const juce::String& value);

    ExtendedParameterValue() = delete;
};
