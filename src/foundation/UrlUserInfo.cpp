#include "UrlUserInfo.h"

#include "Utf8Text.h"

#include <string>

namespace
{
bool isSchemeCharacter(juce::juce_wchar c, bool first)
{
    if (juce::CharacterFunctions::isLetter(c) && c < 128)
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

int authorityStart(const juce::String& url)
{
    if (url.startsWith("//"))
        return 2;

    const int colon = url.indexOfChar(':');
    if (colon <= 0 || !url.substring(colon).startsWith("://"))
        return 0;

    for (int i = 0; i < colon; ++i)
        if (!isSchemeCharacter(url[i], i == 0))
            return 0;

    return colon + 3;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A "%" followed by two hexadecimal digits is the byte they name; any other "%" is itself.
juce::String percentDecoded(const juce::String& text)
{
    const std::string encoded = text.toStdString();
    std::string bytes;
    bytes.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0
            && hexValue(encoded[i + 2]) >= 0)
        {
            bytes += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
            i += 2;
        }
        else
        {
            bytes += encoded[i];
        }
    }
    // A text cannot hold bytes that are not UTF-8: such a login is kept as it was written.
    if (!Utf8Text::isWellFormed(bytes.data(), bytes.size()))
        return text;
    return Utf8Text::fromBytes(bytes);
}

// The user information of a link that marks its authority.
juce::Range<int> findMarked(const juce::String& url)
{
    return authorityStart(url) > 0 ? UrlUserInfo::find(url) : juce::Range<int>();
}
} // namespace

juce::Range<int> UrlUserInfo::find(const juce::String& url)
{
    const int start = authorityStart(url);
    const int end = url.indexOfAnyOf("/?#", start);
    const auto authority = url.substring(start, end < 0 ? url.length() : end);

    const int at = authority.lastIndexOfChar('@');
    if (at <= 0)
        return {};
    return { start, start + at + 1 };
}

juce::String UrlUserInfo::remove(const juce::String& url)
{
    const auto range = findMarked(url);
    if (range.isEmpty())
        return url;
    return url.substring(0, range.getStart()) + url.substring(range.getEnd());
}

std::optional<UrlUserInfo::Login> UrlUserInfo::getLogin(const juce::String& url)
{
    const auto range = findMarked(url);
    if (range.isEmpty())
        return std::nullopt;

    const auto userInfo = url.substring(range.getStart(), range.getEnd() - 1);
    const int colon = userInfo.indexOfChar(':');
    if (colon < 0)
        return Login { percentDecoded(userInfo), {} };
    return Login { percentDecoded(userInfo.substring(0, colon)), percentDecoded(userInfo.substring(colon + 1)) };
}
