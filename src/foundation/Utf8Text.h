#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Turns bytes that claim to be UTF-8 into a text without trusting them. The framework's own
// conversion reads past the end of its buffer when a lead byte promises more bytes than remain,
// so bytes from a file, a row or the network come through here.
class Utf8Text
{
public:
    // The text of the bytes; every byte that does not belong to a well-formed UTF-8 sequence
    // becomes U+FFFD. A zero byte ends the text, as it does in the framework's texts.
    static juce::String fromBytes(const char* data, size_t size);
    static juce::String fromBytes(const std::string& bytes) { return fromBytes(bytes.data(), bytes.size()); }

    Utf8Text() = delete;
};
