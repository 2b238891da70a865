#include "AppSettingsFields.h"

#include "BuildDate.h"
#include "ProxyPortRules.h"

#include "Filenames.h"
#include "KelVersion.h"
#include "Settings.h"

#include <algorithm>

namespace
{
// The stored "Command" choice is read as the Super key where keyboards have no Command key.
#if JUCE_MAC
constexpr const char* commandKeyLabel = "Command";
#else
constexpr const char* commandKeyLabel = "Super";
#endif

// The default folder is always named: an empty text is refused here, though elsewhere it means
// the home folder.
bool canBeDownloadFolder(const juce::String& text, int)
{
    return text.trim().isNotEmpty() && Filenames::canHoldDownloads(text);
}

// A login in the address would be stored in the clear; its own fields are stored encrypted.
bool hasNoLogin(const juce::String& address, int)
{
    return !ProxyPortRules::hasUserInfo(address);
}

bool namesAPort(const juce::String& text, int chosenProxyType)
{
    return ProxyPortRules::portForLeavingText(text, chosenProxyType).has_value();
}

juce::String versionText()
{
    return juce::String(kel::currentVersion);
}

std::vector<AppSettingsFields::Field> makeTable()
{
    using namespace AppSettingsField;
    using Kind = AppSettingsFields::Kind;
    using Field = AppSettingsFields::Field;
    constexpr auto general = AppSettingsFields::general;
    constexpr auto downloads = AppSettingsFields::downloads;
    constexpr auto proxy = AppSettingsFields::proxy;
    constexpr auto about = AppSettingsFields::about;

    return {
        // id, kind, page, section, label key, setting key; then the field's limits and rules
        Field { downloadLocation, Kind::folder, general, 0, "Settings_DownloadLocation", "download_location" }
            .accepting(canBeDownloadFolder, "EditCategory_InvalidLocation"),
        Field { defaultQueue, Kind::queue, general, 0, "Settings_DefaultQueue", "default_queue" },
        Field { hideMainWindowOnStartup, Kind::checkbox, general, 1, "Settings_HideMainWindow", "hide_main_window_on_startup" },
        Field { monitorClipboardForLinks, Kind::checkbox, general, 1, "Monitor_ShowCBAlert", "monitor_clipboard_for_links" },
        Field { showAlertWhenDownloadFinishes, Kind::checkbox, general, 1, "Settings_DownloadFinishedAlert",
                "show_alert_when_download_finishes" },
        Field { autoClearFinishedDownloads, Kind::checkbox, general, 1, "Settings_AutoRemoveCompleted",
                "auto_clear_finished_downloads" },

        Field { interceptMode, Kind::choice, downloads, 0, "Monitor_InterceptMode", "intercept_mode" }
            .offering({ { "Monitor_AlwaysIntercept", Settings::alwaysIntercept },
                        { "Monitor_NeverIntercept", Settings::neverIntercept } },
                      true),
        // Key names are the keys' own labels, not words to translate.
        Field { interceptKey, Kind::choice, downloads, 0, "Monitor_InterceptKey", "intercept_key" }
            .offering({ { "Alt", Settings::altKey },
                        { "Ctrl", Settings::ctrlKey },
                        { commandKeyLabel, Settings::commandKey },
                        { "Shift", Settings::shiftKey } },
                      false),
        Field { maxConcurrentDownloads, Kind::count, downloads, 1, "Network_MaxDownloads", "max_concurrent_downloads" }
            .upTo(20),
        Field { maxConnectionsPerDownload, Kind::count, downloads, 1, "Network_MaxConnections",
                "max_connections_per_download" }
            .upTo(32),
        Field { maxDownloadRate, Kind::speedLimit, downloads, 2, "Misc_LimitDesc", "max_download_rate" },

        Field { proxyEnabled, Kind::checkbox, proxy, 0, "Proxy_UseProxy", "proxy_enabled" },
        Field { proxyType, Kind::choice, proxy, 0, "Proxy_Type", "proxy_type" }
            .offering({ { "HTTP", Settings::httpProxy }, { "Socks4", Settings::socks4Proxy }, { "Socks5", Settings::socks5Proxy } },
                      false)
            .enabledWith(proxyEnabled),
        Field { proxyAddress, Kind::text, proxy, 0, "Proxy_Address", "proxy_address" }
            .accepting(hasNoLogin, "Settings_ProxyAddressHasLogin")
            .enabledWith(proxyEnabled),
        Field { proxyPort, Kind::port, proxy, 0, "Proxy_Port", "proxy_port" }
            .accepting(namesAPort, "Settings_ProxyPortInvalid")
            .enabledWith(proxyEnabled),
        Field { proxyUsername, Kind::text, proxy, 1, "Proxy_Username", "proxy_username" }.storedEncrypted().enabledWith(proxyEnabled),
        Field { proxyPassword, Kind::password, proxy, 1, "Proxy_Password", "proxy_password" }.storedEncrypted().enabledWith(proxyEnabled),

        Field { version, Kind::readOnly, about, 0, "Settings_Version", "" }.showing(versionText),
        Field { buildDate, Kind::readOnly, about, 0, "Settings_BuildDate", "" }.showing(BuildDate::text),
    };
}
}

bool AppSettingsFields::Field::isTyped() const
{
    return kind == Kind::folder || kind == Kind::text || kind == Kind::password || kind == Kind::port;
}

bool AppSettingsFields::Field::accepts(const juce::String& text, int chosenProxyType) const
{
    return rule == nullptr || rule(text, chosenProxyType);
}

const std::vector<AppSettingsFields::Field>& AppSettingsFields::all()
{
    static const std::vector<Field> table = makeTable();
    return table;
}

const std::vector<const char*>& AppSettingsFields::pageTitleKeys()
{
    static const std::vector<const char*> keys { "Tabs_General", "Tabs_Downloads", "Tabs_Proxy", "Tabs_About" };
    return keys;
}

const AppSettingsFields::Field* AppSettingsFields::find(int fieldId)
{
    const auto& table = all();
    const auto found = std::find_if(table.begin(), table.end(), [fieldId](const Field& field) { return field.id == fieldId; });
    return found != table.end() ? &*found : nullptr;
}

const char* AppSettingsFields::keyOf(int fieldId)
{
    const auto* field = find(fieldId);
    return field != nullptr ? field->settingKey : "";
}
