#include "DisplayText.h"

namespace
{
bool isHidden(juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}
}

juce::String DisplayText::forFileName(const juce::String& name)
{
    juce::String shown;
    auto p = name.getCharPointer();
    for (int i = 0; i < maxFileNameLength && ! p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();
        shown += isHidden(c) ? (juce::juce_wchar) 0xfffd : c;
    }
    return shown;
}
