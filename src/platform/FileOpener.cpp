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
    juce::String afterScheme;
    if (url.startsWithIgnoreCase("https://"))
        afterScheme = url.substring(8);
    else if (url.startsWithIgnoreCase("http://"))
        afterScheme = url.substring(7);
    else
        return false;
    return authorityHostOf(afterScheme).isNotEmpty() && !hasBlankOrControl(url);
}
