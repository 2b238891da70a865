#include "ProxyPortRules.h"

#include "NumberText.h"
#include "Settings.h"

namespace
{
constexpr const char* schemeCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.";
}

int ProxyPortRules::defaultPortForType(int proxyType)
{
    switch (proxyType)
    {
        case Settings::httpProxy:   return 8888;
        case Settings::socks4Proxy: return 1080;
        case Settings::socks5Proxy: return 1080;
        default:                    return 80;
    }
}

std::optional<int> ProxyPortRules::portForLeavingText(const juce::String& text, int proxyType)
{
    const auto number = NumberText::toInt64(text);
    if (number == 0)
        return defaultPortForType(proxyType);
    if (number < lowestPort || number > highestPort)
        return std::nullopt;
    return static_cast<int>(number);
}

std::optional<int> ProxyPortRules::portForTypedText(const juce::String& text)
{
    if (text.isEmpty() || text.length() > 5 || !text.containsOnly("0123456789"))
        return std::nullopt;
    const auto number = text.getIntValue();
    if (number < lowestPort || number > highestPort)
        return std::nullopt;
    return number;
}

bool ProxyPortRules::hasUserInfo(const juce::String& address)
{
    // The authority runs from after "scheme://" (or from the start) to the first "/", "?" or "#";
    // an "@" in it ends the user info.
    auto text = address.trim();
    const auto schemeEnd = text.indexOf("://");
    if (schemeEnd >= 0 && text.substring(0, schemeEnd).containsOnly(schemeCharacters))
        text = text.substring(schemeEnd + 3);
    while (text.startsWithChar('/'))
        text = text.substring(1);
    const auto authority = text.upToFirstOccurrenceOf("/", false, false)
                               .upToFirstOccurrenceOf("?", false, false)
                               .upToFirstOccurrenceOf("#", false, false);
    return authority.containsChar('@');
}
