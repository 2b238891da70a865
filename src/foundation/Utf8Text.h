#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Turns bytes that claim to be UTF-8 into a text without trusting them. The framework's own
// conversions (fromUTF8, CharPointer_UTF8, a String built from a std::string, the URL unescaper)
// miscount malformed, overlong or surrogate sequences and read or write past their buffers, so
// every byte from outside (a server, a browser, the clipboard, a drop, a file, a row, a library's
// message) comes through here. A check in the test suite keeps those conversions out of the rest
// of the code.
class Utf8Text
{
public:
    // The text of the bytes; every byte that does not belong to a well-formed UTF-8 sequence
    // becomes U+FFFD. A zero byte ends the text, as it does in the framework's texts.
    static juce::String fromBytes(const char* data, size_t size);
    static juce::String fromBytes(const std::string& bytes) { return fromBytes(bytes.data(), bytes.size()); }

    // Whether the bytes are well-formed UTF-8 throughout, for a reader that refuses text that is
    // not rather than show it with replacements. A zero byte is taken as one.
    static bool isWellFormed(const char* data, size_t size);

    // The same for a zero-terminated string from a library: libcurl's infos, an exception's
    // message, the environment, a program argument. A null pointer gives an empty text.
    static juce::String fromCString(const char* text);

    // The text with every %xx escape turned back into its byte, the bytes then read as above:
    // an escape may stand for any byte, so the decoded form is outside bytes too.
    static juce::String fromPercentEncoded(const juce::String& text);

    Utf8Text() = delete;
};
