#pragma once

// Checks shared by the fuzz targets that make text of outside bytes: a failed one stops the run
// with the input that broke it.
#include "Utf8Text.h"

inline void require(bool condition)
{
    if (! condition)
        __builtin_trap();
}

// The text holds well-formed UTF-8 only, so reading its bytes back gives the same text.
inline void requireWellFormed(const juce::String& text)
{
    const auto bytes = text.toStdString();
    require(Utf8Text::isWellFormed(bytes.data(), bytes.size()));
    require(Utf8Text::fromBytes(bytes) == text);
}
