#pragma once

#include <juce_core/juce_core.h>

// Texts from outside made safe to show. A file name comes from a server, a browser or a stored
// row and may hold anything: control characters, or bidirectional controls that make
// "invoice\u202Efdp.exe" read as "invoiceexe.pdf", or so many characters that laying it out
// stalls every paint. Only the shown text is changed; filtering, icons and commands keep using the
// real name.
class DisplayText
{
public:
    // Longest name shown; a longer one keeps its start and its end (where the extension is).
    static constexpr int maxFileNameLength = 255;

    // Every control character (C0, DEL, C1), line or paragraph separator and bidirectional mark,
    // embedding, override or isolate becomes U+FFFD; a name above maxFileNameLength characters
    // is cut in the middle to exactly that many, with U+2026 in place of what was left out.
    static juce::String forFileName(const juce::String& name);

    DisplayText() = delete;
};
