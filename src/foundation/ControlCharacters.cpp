#include "ControlCharacters.h"

namespace
{
bool needsEscape(juce::juce_wchar c, bool keepLineFeeds)
{
    return ControlCharacters::isHiding(c) && ! (keepLineFeeds && c == '\n');
}

juce::String escapeOf(juce::juce_wchar c)
{
    if (c < 0x100)
        return "\\x" + juce::String::toHexString((int) c).paddedLeft('0', 2);
    return "\\u" + juce::String::toHexString((int) c).paddedLeft('0', 4);
}

// The character an escape of `digits` hexadecimal digits at `start` stands for, or 0 when the
// text there is no escape of a hiding character.
juce::juce_wchar escapedCharacterAt(const juce::String& text, int start, int digits)
{
    if (start + digits > text.length())
        return 0;
    const auto hex = text.substring(start, start + digits);
    if (! hex.containsOnly("0123456789abcdefABCDEF"))
        return 0;
    const auto c = (juce::juce_wchar) hex.getHexValue32();
    const bool sameForm = (digits == 2) == (c < 0x100);
    return sameForm && ControlCharacters::isHiding(c) ? c : 0;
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
    return replaceEach(
        text, [keepLineFeeds](juce::juce_wchar c) { return needsEscape(c, keepLineFeeds); }, escapeOf);
}

juce::String ControlCharacters::replaceEach(const juce::String& text,
                                            const std::function<bool(juce::juce_wchar)>& matches,
                                            const std::function<juce::String(juce::juce_wchar)>& replacement)
{
    bool hasAny = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && ! hasAny;)
        hasAny = matches(p.getAndAdvance());
    if (! hasAny)
        return text;

    juce::String result;
    result.preallocateBytes(text.getNumBytesAsUTF8() + 32);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (matches(c))
            result += replacement(c);
        else
            result += c;
    }
    return result;
}

juce::String ControlCharacters::unescape(const juce::String& text)
{
    if (! text.containsChar('\\'))
        return text;

    juce::String result;
    result.preallocateBytes(text.getNumBytesAsUTF8());
    for (int i = 0; i < text.length();)
    {
        if (text[i] == '\\' && (text[i + 1] == 'x' || text[i + 1] == 'u'))
        {
            const int digits = text[i + 1] == 'x' ? 2 : 4;
            if (const auto c = escapedCharacterAt(text, i + 2, digits))
            {
                result += c;
                i += 2 + digits;
                continue;
            }
        }
        result += text[i++];
    }
    return result;
}
