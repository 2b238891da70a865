#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What the settings dialog does with the proxy's port and address texts.
class ProxyPortRules
{
public:
    static constexpr int lowestPort = 1;
    static constexpr int highestPort = 65535;

    // The port a proxy of this type (a Settings::ProxyType value) usually listens on; 80 for any
    // other value, 0 (no type chosen) included.
    static int defaultPortForType(int proxyType);

    // The port the user meant by text: the text's leading number (so "8080abc" is 8080), or the
    // type's default port for a text without a number or with the number 0. Empty when that
    // number cannot be a port (below 1 or above 65535).
    static std::optional<int> portForLeavingText(const juce::String& text, int proxyType);

    // The port while the user is still typing: only a text that is wholly a port number.
    static std::optional<int> portForTypedText(const juce::String& text);

    // Whether the address carries a user name (and perhaps a password), as in
    // "http://user:secret@host:3128". Such a part belongs in the user-name and password fields.
    static bool hasUserInfo(const juce::String& address);

    ProxyPortRules() = delete;
};
