#include "Settings.h"

#include "Db.h"
#include "NumberText.h"


namespace
{
struct KnownSetting
{
    const char* key;
    const char* defaultValue; // nullptr: no default, reads as ""
};

constexpr KnownSetting knownSettings[] = {
    { "max_concurrent_downloads", "3" },
    { "max_connections_per_download", "10" },
    { "window_width", "400" },
    { "window_height", "600" },
    { "max_download_rate", "-1" },
    { "download_location", "Downloads/" },
    { "default_queue", "1" },
    { "remember_location", "0" },
    { "add_downloads_using_defaults", "1" },
    { "remember_auth", "1" },
    { "proxy_enabled", "0" },
    { "proxy_type", "1" },
    { "hide_main_window_on_startup", "0" },
    { "update_skip_version", "0" },
    { "monitor_clipboard_for_links", "1" },
    { "show_alert_when_download_finishes", "1" },
    { "data_timeout_seconds", "120" },
    { "auto_clear_finished_downloads", "0" },
    { "intercept_mode", "1" },
    { "intercept_key", "4" },
    { "table_column_widths", nullptr },
    { "default_schedule", nullptr },
    { "proxy_address", nullptr },
    { "proxy_port", nullptr },
    { "proxy_username", nullptr },
    { "proxy_password", nullptr },
    { "grid_mode", nullptr },
    { "download_order", nullptr },
    { "window_state", nullptr },
};

// The parts of proxy_address that the proxy text is made of.
struct ProxyAddress
{
    juce::String scheme; // as spelt, "" when the address names none
    juce::String host;   // an IPv6 address keeps its brackets
    int port = 0;        // 0 when the address names no usable port
};

bool isSchemeCharacter(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '+' || c == '-' || c == '.';
}

int usablePort(const juce::String& text)
{
    const auto port = NumberText::toInt(text);
    return port >= 1 && port <= 65535 ? port : 0;
}

// Reads "[scheme://][user-info@]host[:port][/path][?query][#fragment]". The host and port are
// taken from the authority only, so nothing in the user info or the path can stand in for them.
ProxyAddress parseProxyAddress(const juce::String& address)
{
    auto text = address.trim().upToFirstOccurrenceOf("#", false, false).upToFirstOccurrenceOf("?", false, false);

    ProxyAddress parsed;
    int schemeEnd = 0;
    while (schemeEnd < text.length() && isSchemeCharacter(text[schemeEnd]))
        ++schemeEnd;

    int hostStart = 0;
    if (text.substring(schemeEnd).startsWith("://"))
    {
        parsed.scheme = text.substring(0, schemeEnd);
        hostStart = schemeEnd + 1;
    }
    while (hostStart < text.length() && text[hostStart] == '/')
        ++hostStart;

    auto authority = text.substring(hostStart).upToFirstOccurrenceOf("/", false, false);
    authority = authority.fromLastOccurrenceOf("@", false, false);

    juce::String portText;
    if (authority.startsWithChar('[') && authority.containsChar(']'))
    {
        parsed.host = authority.upToFirstOccurrenceOf("]", true, false);
        const auto afterHost = authority.fromFirstOccurrenceOf("]", false, false);
        if (afterHost.startsWithChar(':'))
            portText = afterHost.substring(1);
    }
    else
    {
        parsed.host = authority.upToFirstOccurrenceOf(":", false, false);
        if (authority.containsChar(':'))
            portText = authority.fromFirstOccurrenceOf(":", false, false);
    }
    parsed.port = usablePort(portText);
    return parsed;
}

juce::String schemePrefixOfType(int proxyType)
{
    switch (proxyType)
    {
        case Settings::httpProxy:   return "http://";
        case Settings::socks4Proxy: return "socks4://";
        case Settings::socks5Proxy: return "socks5://";
        default:                    return {};
    }
}

// The address when the proxy is on, or "" when it is off or has no address.
juce::String enabledProxyAddress()
{
    const auto address = Settings::getString("proxy_address");
    if (Settings::getInt("proxy_enabled") == 0 || address.isEmpty())
        return {};
    return address;
}

// Percent-escaping as CURLOPT_PROXYUSERPWD decodes it: only letters, digits and "_-.~()" pass.
juce::String escapeCredential(const juce::String& text)
{
    return juce::URL::addEscapeChars(text, true, true);
}
} // namespace

juce::String Settings::getString(const juce::String& key, bool decrypt)
{
    const auto defaultValue = getDefaultValue(key);
    return Db::withLiveInstance(
        [&](Db& db) {
            const juce::ScopedLock scopedLock(db.lock);
            if (! db.settingsCache.contains(key))
                return defaultValue;
            const auto stored = db.settingsCache[key];
            return decrypt ? db.decrypt(stored) : stored;
        },
        defaultValue);
}

int Settings::getInt(const juce::String& key)
{
    return NumberText::toInt(getString(key));
}

long long Settings::getInt64(const juce::String& key)
{
    return NumberText::toInt64(getString(key));
}

juce::String Settings::getDefaultValue(const juce::String& key)
{
    for (const auto& setting : knownSettings)
        if (setting.defaultValue != nullptr && key == setting.key)
            return setting.defaultValue;
    return {};
}

const juce::StringArray& Settings::getKeys()
{
    static const juce::StringArray keys = [] {
        juce::StringArray all;
        for (const auto& setting : knownSettings)
            all.add(setting.key);
        return all;
    }();
    return keys;
}

void Settings::set(const juce::String& key, const juce::String& value, bool encrypt)
{
    // Written through the live instance so a deletion under way waits for the write; when there
    // is none, one is made outside the gate (making one waits for a deletion to finish).
    for (;;)
    {
        const auto written = Db::withLiveInstance(
            [&](Db& db) {
                db.setSetting(key, value, encrypt);
                return true;
            },
            false);
        if (written)
            return;
        if (Db::getInstance() == nullptr)
            throw DbError("The database is not available; the setting " + key.toStdString() + " was not stored");
    }
}

juce::String Settings::getProxyUrl()
{
    const auto address = enabledProxyAddress();
    if (address.isEmpty())
        return {};

    const auto parsed = parseProxyAddress(address);
    const auto port = parsed.port != 0 ? parsed.port : usablePort(getString("proxy_port"));
    const auto prefix = parsed.scheme.isNotEmpty() ? parsed.scheme + "://" : schemePrefixOfType(getInt("proxy_type"));

    // Without a known port libcurl uses the scheme's default; ":0" would make every transfer fail.
    return prefix + parsed.host + (port != 0 ? ":" + juce::String(port) : juce::String());
}

int Settings::getProxyAddressPort(const juce::String& address)
{
    return parseProxyAddress(address).port;
}

juce::String Settings::getProxyAuth()
{
    if (enabledProxyAddress().isEmpty())
        return {};

    const auto username = getString("proxy_username", true);
    if (username.isEmpty())
        return {};
    return escapeCredential(username) + ":" + escapeCredential(getString("proxy_password", true));
}
