#include "DisplayText.h"

#include "ControlCharacters.h"

namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;
constexpr juce::juce_wchar ellipsis = 0x2026;

juce::String replaceHidingCharacters(const juce::String& text)
{
    return ControlCharacters::replaceEach(text, ControlCharacters::isHiding, [](juce::juce_wchar) {
        return juce::String::charToString(replacementCharacter);
    });
}
}

juce::String DisplayText::forFileName(const juce::String& name)
{
    const auto length = name.length();
    if (length <= maxFileNameLength)
        return replaceHidingCharacters(name);

    // The cut is made before the replacement, so a removed part costs no work however long it is.
    const int keptAtEachEnd = (maxFileNameLength - 1) / 2;
    juce::String shown = replaceHidingCharacters(name.substring(0, keptAtEachEnd));
    shown += ellipsis;
    shown += replaceHidingCharacters(name.substring(length - keptAtEachEnd));
    return shown;
}
