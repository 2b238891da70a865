#pragma once

#include <juce_core/juce_core.h>

// The characters that carry no glyph but steer a terminal or printer: the C0 set, DEL and the
// C1 set. Text from a server, a browser or a stored row may hold them, and shown or used as a
// name they can end a line, erase what came before or be cut at a NUL.
class ControlCharacters
{
public:
    static bool isControl(juce::juce_wchar c);

    ControlCharacters() = delete;
};
