#include "ProxyPortRules.h"

#include "NumberText.h"
#include "Settings.h"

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
    // Any "@" counts, not only one inside the authority: a password holding "/", "?" or "#" ends
    // the authority early ("http://bob:p#ss@proxy"), yet the whole text would still be stored in
    // the clear. A proxy's address has no other use for "@".
    return address.containsChar('@');
}
