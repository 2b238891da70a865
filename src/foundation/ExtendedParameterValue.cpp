#include "ExtendedParameterValue.h"

#include "Utf8Text.h"

#include <string>

namespace
{
// The bytes of the percent-encoded text; nothing when an escape is broken or the text holds a
// character that may not appear unescaped (anything beyond ASCII, blanks and controls).
std::optional<std::string> percentDecode(const juce::String& text)
{
    std::string bytes;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c <= 0x20 || c >= 0x7f)
            return std::nullopt;
        if (c != '%')
        {
            bytes += static_cast<char>(c);
            continue;
        }
        const int high = p.isEmpty() ? -1 : juce::CharacterFunctions::getHexDigitValue(p.getAndAdvance());
        const int low = p.isEmpty() ? -1 : juce::CharacterFunctions::getHexDigitValue(p.getAndAdvance());
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

juce::String latin1Text(const std::string& bytes)
{
    juce::String text;
    text.preallocateBytes(bytes.size() * 2);
    for (const auto byte : bytes)
        text += static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte));
    return text;
}

std::optional<juce::String> utf8Text(const std::string& bytes)
{
    // The checked conversion marks each malformed byte with U+FFFD; a name made of such marks
    // is no name the server meant, and the plain parameter names the file instead.
    const auto text = Utf8Text::fromBytes(bytes);
    if (text.containsChar(static_cast<juce::juce_wchar>(0xfffd)))
        return std::nullopt;
    return text;
}
} // namespace

std::optional<juce::String> ExtendedParameterValue::decode(const juce::String& value)
{
    const auto trimmedValue = value.trim();
    const auto firstQuote = trimmedValue.indexOfChar('\'');
    const auto secondQuote = firstQuote < 0 ? -1 : trimmedValue.indexOfChar(firstQuote + 1, '\'');
    if (secondQuote < 0)
        return std::nullopt;

    const auto charset = trimmedValue.substring(0, firstQuote).trim();
    const auto bytes = percentDecode(trimmedValue.substring(secondQuote + 1));
    if (!bytes || bytes->find('\0') != std::string::npos)
        return std::nullopt;

    if (charset.equalsIgnoreCase("UTF-8"))
        return utf8Text(*bytes);
    if (charset.equalsIgnoreCase("ISO-8859-1"))
        return latin1Text(*bytes);
    return std::nullopt;
}
