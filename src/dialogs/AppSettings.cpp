#include "AppSettings.h"

#include "BuildDate.h"
#include "CheckboxFormValue.h"
#include "ComboFormValue.h"
#include "DownloadSpeedLimitValue.h"
#include "FolderChooserFormValue.h"
#include "SettingWrite.h"
#include "PasswordFormValue.h"
#include "ProxyPortRules.h"
#include "ReadOnlyTextFormValue.h"
#include "TextFormValue.h"

#include "Db.h"
#include "ErrorNotice.h"
#include "Filenames.h"
#include "KelVersion.h"
#include "Languages.h"
#include "NumberText.h"
#include "Settings.h"

namespace
{
// The stored "Command" choice is read as the Super key where keyboards have no Command key.
#if JUCE_MAC
constexpr const char* commandKeyLabel = "Command";
#else
constexpr const char* commandKeyLabel = "Super";
#endif

// The setting each storing field shows; "" for fields that store nothing.
const char* keyOf(int fieldId)
{
    switch (fieldId)
    {
        case AppSettingsField::maxDownloadRate:               return "max_download_rate";
        case AppSettingsField::maxConcurrentDownloads:        return "max_concurrent_downloads";
        case AppSettingsField::maxConnectionsPerDownload:     return "max_connections_per_download";
        case AppSettingsField::downloadLocation:              return "download_location";
        case AppSettingsField::defaultQueue:                  return "default_queue";
        case AppSettingsField::proxyEnabled:                  return "proxy_enabled";
        case AppSettingsField::proxyType:                     return "proxy_type";
        case AppSettingsField::proxyAddress:                  return "proxy_address";
        case AppSettingsField::proxyPort:                     return "proxy_port";
        case AppSettingsField::proxyUsername:                 return "proxy_username";
        case AppSettingsField::proxyPassword:                 return "proxy_password";
        case AppSettingsField::hideMainWindowOnStartup:       return "hide_main_window_on_startup";
        case AppSettingsField::monitorClipboardForLinks:      return "monitor_clipboard_for_links";
        case AppSettingsField::autoClearFinishedDownloads:    return "auto_clear_finished_downloads";
        case AppSettingsField::showAlertWhenDownloadFinishes: return "show_alert_when_download_finishes";
        case AppSettingsField::interceptMode:                 return "intercept_mode";
        case AppSettingsField::interceptKey:                  return "intercept_key";
        default:                                              return "";
    }
}

bool isCheckbox(int fieldId)
{
    using namespace AppSettingsField;
    return fieldId == proxyEnabled || fieldId == hideMainWindowOnStartup || fieldId == monitorClipboardForLinks
           || fieldId == autoClearFinishedDownloads || fieldId == showAlertWhenDownloadFinishes;
}

bool isEncrypted(int fieldId)
{
    return fieldId == AppSettingsField::proxyUsername || fieldId == AppSettingsField::proxyPassword;
}

// The default folder is always named: an empty text is refused here, though elsewhere it means
// the home folder.
bool canBeDownloadFolder(const juce::String& text)
{
    return text.trim().isNotEmpty() && Filenames::canHoldDownloads(text);
}

void storeNumber(const char* key, long long value)
{
    Db::getInstance()->setSetting(key, value);
}

const int textFieldIds[] = { AppSettingsField::downloadLocation, AppSettingsField::proxyAddress, AppSettingsField::proxyPort,
                             AppSettingsField::proxyUsername, AppSettingsField::proxyPassword };
}

AppSettings::AppSettings(Manager& manager, FileOpener& fileOpener, int typingPauseMilliseconds)
    : opener(fileOpener), typing([this](int fieldId, bool leaving) { storeText(fieldId, leaving); }, typingPauseMilliseconds)
{
    addFields(manager);
    loadFields();
    auto* languages = Languages::getInstance();
    addDialogButton(languages->_get("Button_OK"), AppSettingsButton::ok, false);
    addDialogButton(languages->_get("Button_BrowserSetup"), AppSettingsButton::browserSetup, true);
    defaultButtonId = AppSettingsButton::ok;
    listenToTextEditors(true);
}

AppSettings::~AppSettings()
{
    typing.leaveAll();
    listenToTextEditors(false);
    extensionDetails.reset();
}

void AppSettings::addFields(Manager& manager)
{
    using namespace AppSettingsField;
    auto* languages = Languages::getInstance();
    addTab(languages->_get("Tabs_General"));
    addTab(languages->_get("Tabs_Downloads"));
    addTab(languages->_get("Tabs_Proxy"));
    addTab(languages->_get("Tabs_About"));

    addValue(downloadLocation, new FolderChooserFormValue(languages->_get("Settings_DownloadLocation"), {}));
    addValue(defaultQueue,
             new ComboFormValue(languages->_get("Settings_DefaultQueue"), {}, BaseSettingsComponent::getQueues(manager)));
    ++currentSection;
    addValue(hideMainWindowOnStartup, new CheckboxFormValue(languages->_get("Settings_HideMainWindow"), {}));
    addValue(monitorClipboardForLinks, new CheckboxFormValue(languages->_get("Monitor_ShowCBAlert"), {}));
    addValue(showAlertWhenDownloadFinishes,
             new CheckboxFormValue(languages->_get("Settings_DownloadFinishedAlert"), {}));
    addValue(autoClearFinishedDownloads, new CheckboxFormValue(languages->_get("Settings_AutoRemoveCompleted"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(interceptMode,
             new ComboFormValue(languages->_get("Monitor_InterceptMode"), {},
                                { { languages->_get("Monitor_AlwaysIntercept"), Settings::alwaysIntercept },
                                  { languages->_get("Monitor_NeverIntercept"), Settings::neverIntercept } }));
    // Key names are the keys' own labels, not words to translate.
    addValue(interceptKey,
             new ComboFormValue(languages->_get("Monitor_InterceptKey"), {},
                                { { "Alt", Settings::altKey },
                                  { "Ctrl", Settings::ctrlKey },
                                  { commandKeyLabel, Settings::commandKey },
                                  { "Shift", Settings::shiftKey } }));
    ++currentSection;
    addValue(maxConcurrentDownloads,
             new ComboFormValue(languages->_get("Network_MaxDownloads"), {}, BaseSettingsComponent::getComboRange(20)));
    addValue(maxConnectionsPerDownload,
             new ComboFormValue(languages->_get("Network_MaxConnections"), {}, BaseSettingsComponent::getComboRange(32)));
    ++currentSection;
    addValue(maxDownloadRate, new DownloadSpeedLimitValue(languages->_get("Misc_LimitDesc"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(proxyEnabled, new CheckboxFormValue(languages->_get("Proxy_UseProxy"), {}));
    addValue(proxyType,
             new ComboFormValue(languages->_get("Proxy_Type"), {},
                                { { "HTTP", Settings::httpProxy },
                                  { "Socks4", Settings::socks4Proxy },
                                  { "Socks5", Settings::socks5Proxy } }));
    addValue(proxyAddress, new TextFormValue(languages->_get("Proxy_Address"), {}));
    addValue(proxyPort, new TextFormValue(languages->_get("Proxy_Port"), {}));
    ++currentSection;
    addValue(proxyUsername, new TextFormValue(languages->_get("Proxy_Username"), {}));
    addValue(proxyPassword, new PasswordFormValue(languages->_get("Proxy_Password"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(version, new ReadOnlyTextFormValue(languages->_get("Settings_Version"), {}));
    addValue(buildDate, new ReadOnlyTextFormValue(languages->_get("Settings_BuildDate"), {}));
}

void AppSettings::loadFields()
{
    using namespace AppSettingsField;
    for (auto fieldId : { defaultQueue, maxDownloadRate, maxConcurrentDownloads, maxConnectionsPerDownload, interceptMode,
                          interceptKey })
        selectStored(fieldId);
    showText(version, juce::String(kel::currentVersion));
    showText(buildDate, BuildDate::text());
    showText(downloadLocation, storedTextOf(downloadLocation));
    tickStored(proxyEnabled);
    selectStored(proxyType);
    for (auto fieldId : { proxyAddress, proxyPort, proxyUsername, proxyPassword })
        showText(fieldId, storedTextOf(fieldId));
    setSize(dialogWidth, dialogHeight);
    for (auto fieldId : { hideMainWindowOnStartup, monitorClipboardForLinks, showAlertWhenDownloadFinishes,
                          autoClearFinishedDownloads })
        tickStored(fieldId);

    auto* proxySwitch = findValue(proxyEnabled);
    setProxyEnabled(proxySwitch != nullptr && proxySwitch->getBoolValue());
}

void AppSettings::selectStored(int fieldId)
{
    if (auto* field = findValue(fieldId))
        field->setIntValue(Settings::getInt(keyOf(fieldId)));
}

void AppSettings::tickStored(int fieldId)
{
    // Only 1 ticks a box: a word, 2 or an empty text shows it unticked.
    if (auto* field = findValue(fieldId))
        field->setBoolValue(Settings::getInt(keyOf(fieldId)) == 1);
}

void AppSettings::showText(int fieldId, const juce::String& text)
{
    if (auto* field = findValue(fieldId))
        field->setStringValue(text);
}

void AppSettings::listenToTextEditors(bool listen)
{
    for (auto fieldId : textFieldIds)
        if (auto* field = dynamic_cast<TextFormValue*>(findValue(fieldId)))
        {
            if (listen)
                field->editor.addListener(this);
            else
                field->editor.removeListener(this);
        }
}

void AppSettings::setProxyEnabled(bool enabled)
{
    enableFields({ AppSettingsField::proxyType, AppSettingsField::proxyAddress, AppSettingsField::proxyPort,
                   AppSettingsField::proxyUsername, AppSettingsField::proxyPassword },
                 enabled);
}

juce::String AppSettings::storedTextOf(int fieldId)
{
    return Settings::getString(keyOf(fieldId), isEncrypted(fieldId));
}

bool AppSettings::isTextField(int fieldId)
{
    return std::find(std::begin(textFieldIds), std::end(textFieldIds), fieldId) != std::end(textFieldIds);
}

void AppSettings::onFieldValueChanged(int fieldId)
{
    auto* field = findValue(fieldId);
    if (field == nullptr || juce::String(keyOf(fieldId)).isEmpty())
        return;

    if (isTextField(fieldId))
    {
        // Also reached for the texts shown at opening: a text that is what is stored is no edit.
        if (field->getStringValue() == storedTextOf(fieldId))
            typing.forget(fieldId);
        else
            typing.edited(fieldId);
        return;
    }

    typing.storePending();
    storeChoice(fieldId);
}

void AppSettings::storeChoice(int fieldId)
{
    auto* field = findValue(fieldId);
    if (field == nullptr)
        return;

    const auto key = keyOf(fieldId);
    const long long value = isCheckbox(fieldId) ? (field->getBoolValue() ? 1 : 0) : field->getIntValue();
    if (!SettingWrite::run([&] { storeNumber(key, value); }))
    {
        // The field goes back to what is stored, so it never shows a choice that is not in force.
        if (isCheckbox(fieldId))
            tickStored(fieldId);
        else
            selectStored(fieldId);
        return;
    }

    if (fieldId == AppSettingsField::proxyEnabled)
        setProxyEnabled(value == 1);
    else if (fieldId == AppSettingsField::proxyType)
        applyTypeRule();
}

void AppSettings::storeText(int fieldId, bool leaving)
{
    auto* field = findValue(fieldId);
    if (field == nullptr)
        return;
    const auto text = field->getStringValue();
    if (text == storedTextOf(fieldId))
        return;

    switch (fieldId)
    {
        case AppSettingsField::downloadLocation: storeDownloadLocation(text, leaving); break;
        case AppSettingsField::proxyAddress:     storeProxyAddress(text, leaving); break;
        case AppSettingsField::proxyPort:        storeProxyPort(text, leaving); break;
        case AppSettingsField::proxyUsername:
        case AppSettingsField::proxyPassword:
            SettingWrite::run([&] { Settings::set(keyOf(fieldId), text, true); });
            break;
        default: break;
    }
}

void AppSettings::storeDownloadLocation(const juce::String& text, bool leaving)
{
    if (!canBeDownloadFolder(text))
        return refuse(Languages::getInstance()->_get("EditCategory_InvalidLocation"), leaving);
    SettingWrite::run([&] { Settings::set("download_location", text, false); });
}

void AppSettings::storeProxyAddress(const juce::String& text, bool leaving)
{
    // A login in the address would be stored in the clear; its own fields are stored encrypted.
    if (ProxyPortRules::hasUserInfo(text))
        return refuse(Languages::getInstance()->_get("Settings_ProxyAddressHasLogin"), leaving);
    if (!SettingWrite::run([&] { Settings::set("proxy_address", text, false); }))
        return;

    if (const auto port = Settings::getProxyAddressPort(text); port != 0)
        putProxyPort(port);
}

void AppSettings::storeProxyPort(const juce::String& text, bool leaving)
{
    if (!leaving)
    {
        // While the user types, only a complete port is stored and the text is left alone.
        if (const auto port = ProxyPortRules::portForTypedText(text))
            SettingWrite::run([&] { storeNumber("proxy_port", *port); });
        return;
    }

    auto* type = findValue(AppSettingsField::proxyType);
    const auto port = ProxyPortRules::portForLeavingText(text, type != nullptr ? type->getIntValue() : 0);
    if (!port)
        return refuse(Languages::getInstance()->_get("Settings_ProxyPortInvalid"), leaving);
    putProxyPort(*port);
}

void AppSettings::applyTypeRule()
{
    auto* address = findValue(AppSettingsField::proxyAddress);
    auto* port = findValue(AppSettingsField::proxyPort);
    auto* type = findValue(AppSettingsField::proxyType);
    if (address == nullptr || port == nullptr || type == nullptr)
        return;
    if (Settings::getProxyAddressPort(address->getStringValue()) == 0 && NumberText::toInt(port->getStringValue()) == 0)
        putProxyPort(ProxyPortRules::defaultPortForType(type->getIntValue()));
}

void AppSettings::putProxyPort(int port)
{
    if (auto* field = findValue(AppSettingsField::proxyPort))
        field->setStringValue(juce::String(port));
    if (juce::String(port) != Settings::getString("proxy_port"))
        SettingWrite::run([&] { storeNumber("proxy_port", port); });
}

void AppSettings::refuse(const juce::String& message, bool leaving)
{
    if (leaving)
        ErrorNotice::show(message);
}

bool AppSettings::showsRefusedText()
{
    const auto unstored = [&](int fieldId) { return textOf(fieldId) != storedTextOf(fieldId); };

    auto* type = findValue(AppSettingsField::proxyType);
    const auto proxyType = type != nullptr ? type->getIntValue() : 0;
    return (unstored(AppSettingsField::downloadLocation) && !canBeDownloadFolder(textOf(AppSettingsField::downloadLocation)))
           || (unstored(AppSettingsField::proxyAddress) && ProxyPortRules::hasUserInfo(textOf(AppSettingsField::proxyAddress)))
           || (unstored(AppSettingsField::proxyPort)
               && !ProxyPortRules::portForLeavingText(textOf(AppSettingsField::proxyPort), proxyType));
}

void AppSettings::onDialogButtonClicked(int buttonId)
{
    if (buttonId == AppSettingsButton::ok)
    {
        typing.leaveAll();
        // A refused text stays open for the user to correct. It is looked for rather than
        // remembered: a click on OK or Return takes the field's focus first, so the refusal
        // has usually been shown before this button hears of it.
        if (!showsRefusedText())
            closeDialogWindow();
    }
    else if (buttonId == AppSettingsButton::browserSetup)
    {
        openExtensionDetails();
    }
}

void AppSettings::openExtensionDetails()
{
    // The previous help dialog, with its window, goes once the new one has taken its place.
    auto previous = std::move(extensionDetails);
    extensionDetails = std::make_unique<ExtensionDetails>(opener);
    previous.reset();
    extensionDetails->openDialogWindow();
}

int AppSettings::fieldIdOfEditor(const juce::TextEditor& editor)
{
    for (auto fieldId : textFieldIds)
        if (auto* field = dynamic_cast<TextFormValue*>(findValue(fieldId)); field != nullptr && &field->editor == &editor)
            return fieldId;
    return -1;
}

void AppSettings::textEditorFocusLost(juce::TextEditor& editor)
{
    typing.left(fieldIdOfEditor(editor));
}

void AppSettings::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    typing.left(fieldIdOfEditor(editor));
}
