#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

// The framework draws every character of a text from one typeface, and the UI font has no Chinese,
// Japanese or Arabic: such a file name would show as boxes. This picks, through fontconfig, a font of
// the same height and weight that has every character the UI font lacks.
class FontFallback
{
public:
    // The font itself when its typeface has all of text's characters; otherwise a system font that
    // has the missing ones (or the font itself when the system has none).
    static juce::Font fontFor(const juce::Font& font, const juce::String& text);

    // Makes g's current font the one fontFor gives for text.
    static void useFontFor(juce::Graphics& g, const juce::String& text);

    // Whether the installed font family of that name has a glyph for every character of text.
    static bool familyHasAll(const juce::String& family, const juce::String& text);

};
