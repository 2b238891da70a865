#pragma once

#include <juce_core/juce_core.h>

#include <optional>

struct _XDisplay; // Xlib's Display, kept out of our headers with Xlib's macros

// Reads a text that another program left in a property of a window: the answer to a selection
// request (a copy) or the data of a drag. Every such read goes by the same two rules:
// - a size limit: a text larger than maxBytes, or one that announces a transfer in chunks (INCR),
//   is not read;
// - one rule for the encoding: bytes of type STRING are Latin-1, as X defines that type; bytes of
//   any other type must be well-formed UTF-8, or they are refused rather than shown altered.
// A zero byte ends the text. The property is left in place; the caller deletes it when its
// protocol asks for that.
class X11TextProperty
{
public:
    // Far more than any link or list of links a copy or a drag carries.
    static constexpr long maxBytes = 4L << 20;

    enum class Outcome
    {
        text,     // the text is in Reading::text
        none,     // no property, or one that holds no 8-bit data
        tooLarge, // over maxBytes, or a transfer in chunks
        notUtf8   // refused: not well-formed UTF-8
    };

    struct Reading
    {
        Outcome outcome = Outcome::none;
        juce::String text;
    };

    static Reading read(_XDisplay* display, unsigned long window, unsigned long property);

    // The encoding rule alone, for bytes of the given property type (an X atom).
    static std::optional<juce::String> decode(unsigned long type, const char* bytes, size_t size);

    X11TextProperty() = delete;
};
