#include "ControlCharacters.h"

#include <string>

namespace
{
bool needsEscape(juce::juce_wchar c, bool keepLineFeeds)
{
    return ControlCharacters::isHiding(c) && ! (keepLineFeeds && c == '\n');
}

// "\x1b" below U+0100, "\u202e" above, written straight into the characters being built: a long
// text may hold many of them.
void appendEscapeOf(std::u32string& to, juce::juce_wchar c)
{
    const int digits = c < 0x100 ? 2 : 4;
    to += U'\\';
    to += digits == 2 ? U'x' : U'u';
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        to += static_cast<char32_t>("0123456789abcdef"[(c >> shift) & 0xf]);
}

// The character an escape of `digits` hexadecimal digits at `start` stands for, or 0 when the
// text there is no escape of a hiding character.
char32_t escapedCharacterAt(const std::u32string& text, size_t start, size_t digits)
{
    if (start + digits > text.size())
        return 0;
    juce::juce_wchar c = 0;
    for (size_t i = start; i < start + digits; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(text[i]));
        if (digit < 0)
            return 0;
        c = c * 16 + digit;
    }
    const bool sameForm = (digits == 2) == (c < 0x100);
    return sameForm && ControlCharacters::isHiding(c) ? static_cast<char32_t>(c) : 0;
}

std::u32string charactersOf(const juce::String& text)
{
    std::u32string characters;
    characters.reserve(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        characters += static_cast<char32_t>(p.getAndAdvance());
    return characters;
}

void appendCharacters(std::u32string& to, const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        to += static_cast<char32_t>(p.getAndAdvance());
}

juce::String toText(const std::u32string& characters)
{
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(characters.c_str())));
}

// The text with each character that matches replaced by what appendReplacement appends for it;
// the text itself when none matches. Built as characters and turned into a text once: appending
// to a text one character at a time measures it on every append, which a long link makes slow
// enough to hold the window.
template <typename Matches, typename AppendReplacement>
juce::String rebuilt(const juce::String& text, const Matches& matches, const AppendReplacement& appendReplacement)
{
    bool hasAny = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && ! hasAny;)
        hasAny = matches(p.getAndAdvance());
    if (! hasAny)
        return text;

    std::u32string result;
    result.reserve(static_cast<size_t>(text.getNumBytesAsUTF8()) + 32);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (matches(c))
            appendReplacement(result, c);
        else
            result += static_cast<char32_t>(c);
    }
    return toText(result);
}
}

bool ControlCharacters::isControl(juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

bool ControlCharacters::isHiding(juce::juce_wchar c)
{
    return isControl(c)
           || c == 0x061c                  // Arabic letter mark
           || c == 0x200e || c == 0x200f   // left-to-right and right-to-left marks
           || c == 0x2028 || c == 0x2029   // line and paragraph separators
           || (c >= 0x202a && c <= 0x202e) // embeddings, overrides and their end
           || (c >= 0x2066 && c <= 0x2069); // isolates and their end
}

juce::String ControlCharacters::escape(const juce::String& text, bool keepLineFeeds)
{
    return rebuilt(
        text, [keepLineFeeds](juce::juce_wchar c) { return needsEscape(c, keepLineFeeds); }, appendEscapeOf);
}

juce::String ControlCharacters::replaceEach(const juce::String& text,
                                            const std::function<bool(juce::juce_wchar)>& matches,
                                            const std::function<juce::String(juce::juce_wchar)>& replacement)
{
    return rebuilt(text, matches, [&replacement](std::u32string& to, juce::juce_wchar c) {
        appendCharacters(to, replacement(c));
    });
}

juce::String ControlCharacters::unescape(const juce::String& text)
{
    if (! text.containsChar('\\'))
        return text;

    // Indexed as characters: the text's own indexing walks from its start on every call.
    const auto characters = charactersOf(text);
    const auto size = characters.size();
    std::u32string result;
    result.reserve(size);
    for (size_t i = 0; i < size;)
    {
        if (characters[i] == '\\' && i + 1 < size && (characters[i + 1] == 'x' || characters[i + 1] == 'u'))
        {
            const size_t digits = characters[i + 1] == 'x' ? 2 : 4;
            if (const auto c = escapedCharacterAt(characters, i + 2, digits))
            {
                result += c;
                i += 2 + digits;
                continue;
            }
        }
        result += characters[i++];
    }
    return toText(result);
}
