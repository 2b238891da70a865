#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The characters that carry no glyph but steer a terminal or printer: the C0 set, DEL and the
// C1 set. Text from a server, a browser or a stored row may hold them, and shown or used as a
// name they can end a line, erase what came before or be cut at a NUL.
class ControlCharacters
{
public:
    static bool isControl(juce::juce_wchar c);

    // A control character, or one that hides or reorders the text around it: bidirectional
    // marks, embeddings, overrides and isolates, and the line and paragraph separators. With
    // them "invoice\u202Efdp.exe" reads as "invoiceexe.pdf".
    static bool isHiding(juce::juce_wchar c);

    // The text with every hiding character written as an escape a reader can see and a terminal
    // does not act on: "\x1b" below U+0100, "\u202e" above. Line feeds stay when asked, so text of
    // several lines keeps its lines. Everything else, the backslash too, stays as it is.
    static juce::String escape(const juce::String& text, bool keepLineFeeds);

    // The text with every character that matches written as what `replacement` gives for it; the
    // text itself when none matches.
    static juce::String replaceEach(const juce::String& text, const std::function<bool(juce::juce_wchar)>& matches,
                                    const std::function<juce::String(juce::juce_wchar)>& replacement);

    // Turns the escapes that escape() writes back into their characters. Only escapes of hiding
    // characters are read back; any other backslash text stays as it is.
    static juce::String unescape(const juce::String& text);

    ControlCharacters() = delete;
};
