#pragma once

#include <juce_core/juce_core.h>

// The program's named settings: every read comes from the Db's in-memory copy of the settings
// table, falling back to a fixed table of defaults. Nothing is notified of a change, so readers
// read again at each use. Safe from any thread, also while the Db is being deleted at shut-down
// (reads then give the defaults).
//
// Numbers and flags are written with Db::getInstance()->setSetting(key, number); texts with set.
class Settings
{
public:
    // Values of proxy_type.
    enum ProxyType
    {
        httpProxy = 1,
        socks4Proxy = 2,
        socks5Proxy = 3
    };

    // Values of intercept_mode; any value but alwaysIntercept is taken as neverIntercept.
    enum InterceptMode
    {
        alwaysIntercept = 1,
        neverIntercept = 2
    };

    // Values of intercept_key, the key that bypasses the intercept rule; any other value: no key.
    enum InterceptKey
    {
        altKey = 1,
        ctrlKey = 2,
        shiftKey = 3,
        commandKey = 4
    };

    // The stored text of key (decrypted when decrypt is set; a text that does not decrypt reads
    // as ""), or else its default (never decrypted), or else "". A stored "" hides the default.
    // Keys are compared exactly, case included. Never raises.
    static juce::String getString(const juce::String& key, bool decrypt = false);

    // The value of key as a number, read like atoi/atoll but saturating (see NumberText); a text
    // without leading digits reads as 0.
    static int getInt(const juce::String& key);
    static long long getInt64(const juce::String& key);

    // The default of key, or "" for a key without one.
    static juce::String getDefaultValue(const juce::String& key);

    // Every key the program reads or writes, those with defaults first.
    static const juce::StringArray& getKeys();

    // Stores a text setting (encrypted when encrypt is set) and updates the cache. Raises DbError
    // when the row cannot be written; the stored and cached value are then unchanged.
    static void set(const juce::String& key, const juce::String& value, bool encrypt = false);

    // The proxy in libcurl's syntax ("socks5://host:1080", "http://[::1]:3128", "http://host"
    // when no port is known), or "" when no proxy is to be used.
    static juce::String getProxyUrl();

    // The port that a proxy address text names, read as getProxyUrl reads it: from the authority
    // only ("user:8080@host" names none, "[::1]:3128" names 3128); 0 when the address names no
    // port within 1-65535.
    static int getProxyAddressPort(const juce::String& address);

    // The proxy credentials for CURLOPT_PROXYUSERPWD: the percent-escaped user name, ":" and the
    // percent-escaped password; "" when the proxy is off or there is no user name.
    static juce::String getProxyAuth();

    Settings() = delete;
};
