#include "FileOpener.h"

namespace
{
bool hasBlankOrControl(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c <= 0x20 || (c >= 0x7f && c < 0xa0) || juce::CharacterFunctions::isWhitespace(c))
            return true;
    }
    return false;
}

// "host[:port]" of the text after "scheme://", without any "user@" before it.
juce::String authorityHostOf(const juce::String& afterScheme)
{
    return afterScheme.upToFirstOccurrenceOf("/", false, false)
        .upToFirstOccurrenceOf("?", false, false)
        .upToFirstOccurrenceOf("#", false, false)
        .fromLastOccurrenceOf("@", false, false)
        .upToLastOccurrenceOf(":", false, false);
}
}

bool FileOpener::isWebAddress(const juce::String& url)
{
    const juce::String scheme = "https://";
    if (!url.startsWithIgnoreCase(scheme))
        return false;
    return authorityHostOf(url.substring(scheme.length())).isNotEmpty() && !hasBlankOrControl(url);
}
