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
juce::String translate(const char* key)
{
    return Languages::getInstance()->_get(key);
}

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
    return fieldId == AppSettingsField::proxyEnabled || fieldId == AppSettingsField::hideMainWindowOnStartup
           || fieldId == AppSettingsField::monitorClipboardForLinks || fieldId == AppSettingsField::autoClearFinishedDownloads
           || fieldId == AppSettingsField::showAlertWhenDownloadFinishes;
}

bool isEncrypted(int fieldId)
{
    return fieldId == AppSettingsField::proxyUsername || fieldId == AppSettingsField::proxyPassword;
}

// A folder text can name a folder to download into when it is not empty and neither it nor any
// folder above it is a file (a missing folder is made when a download first needs it).
bool canBeDownloadFolder(const juce::String& text)
{
    if (text.trim().isEmpty())
        return false;
    for (auto folder = Filenames::getAbsolutePath(text);; folder = folder.getParentDirectory())
    {
        if (folder.existsAsFile())
            return false;
        if (folder == folder.getParentDirectory())
            return true;
    }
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
    addDialogButton(translate("Button_OK"), AppSettingsButton::ok, false);
    addDialogButton(translate("Button_BrowserSetup"), AppSettingsButton::browserSetup, true);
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
    addTab(translate("Tabs_General"));
    addTab(translate("Tabs_Downloads"));
    addTab(translate("Tabs_Proxy"));
    addTab(translate("Tabs_About"));

    addValue(AppSettingsField::downloadLocation, new FolderChooserFormValue(translate("Settings_DownloadLocation"), {}));
    addValue(AppSettingsField::defaultQueue,
             new ComboFormValue(translate("Settings_DefaultQueue"), {}, BaseSettingsComponent::getQueues(manager)));
    ++currentSection;
    addValue(AppSettingsField::hideMainWindowOnStartup, new CheckboxFormValue(translate("Settings_HideMainWindow"), {}));
    addValue(AppSettingsField::monitorClipboardForLinks, new CheckboxFormValue(translate("Monitor_ShowCBAlert"), {}));
    addValue(AppSettingsField::showAlertWhenDownloadFinishes,
             new CheckboxFormValue(translate("Settings_DownloadFinishedAlert"), {}));
    addValue(AppSettingsField::autoClearFinishedDownloads, new CheckboxFormValue(translate("Settings_AutoRemoveCompleted"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(AppSettingsField::interceptMode,
             new ComboFormValue(translate("Monitor_InterceptMode"), {},
                                { { translate("Monitor_AlwaysIntercept"), Settings::alwaysIntercept },
                                  { translate("Monitor_NeverIntercept"), Settings::neverIntercept } }));
    // Key names are the keys' own labels, not words to translate.
    addValue(AppSettingsField::interceptKey,
             new ComboFormValue(translate("Monitor_InterceptKey"), {},
                                { { "Alt", Settings::altKey },
                                  { "Ctrl", Settings::ctrlKey },
                                  { "Command", Settings::commandKey },
                                  { "Shift", Settings::shiftKey } }));
    ++currentSection;
    addValue(AppSettingsField::maxConcurrentDownloads,
             new ComboFormValue(translate("Network_MaxDownloads"), {}, BaseSettingsComponent::getComboRange(20)));
    addValue(AppSettingsField::maxConnectionsPerDownload,
             new ComboFormValue(translate("Network_MaxConnections"), {}, BaseSettingsComponent::getComboRange(32)));
    ++currentSection;
    addValue(AppSettingsField::maxDownloadRate, new DownloadSpeedLimitValue(translate("Misc_LimitDesc"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(AppSettingsField::proxyEnabled, new CheckboxFormValue(translate("Proxy_UseProxy"), {}));
    addValue(AppSettingsField::proxyType,
             new ComboFormValue(translate("Proxy_Type"), {},
                                { { "HTTP", Settings::httpProxy }, { "Socks4", Settings::socks4Proxy }, { "Socks5", Settings::socks5Proxy } }));
    addValue(AppSettingsField::proxyAddress, new TextFormValue(translate("Proxy_Address"), {}));
    addValue(AppSettingsField::proxyPort, new TextFormValue(translate("Proxy_Port"), {}));
    ++currentSection;
    addValue(AppSettingsField::proxyUsername, new TextFormValue(translate("Proxy_Username"), {}));
    addValue(AppSettingsField::proxyPassword, new PasswordFormValue(translate("Proxy_Password"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(AppSettingsField::version, new ReadOnlyTextFormValue(translate("Settings_Version"), {}));
    addValue(AppSettingsField::buildDate, new ReadOnlyTextFormValue(translate("Settings_BuildDate"), {}));
}

void AppSettings::loadFields()
{
    auto set = [this](int fieldId, auto&& apply) {
        if (auto* field = findValue(fieldId))
            apply(*field);
    };
    auto selectStored = [&](int fieldId) { set(fieldId, [&](BaseFormValue& field) { field.setIntValue(Settings::getInt(keyOf(fieldId))); }); };
    auto tickStored = [&](int fieldId) { set(fieldId, [&](BaseFormValue& field) { field.setBoolValue(Settings::getInt(keyOf(fieldId)) == 1); }); };
    auto showStored = [&](int fieldId) { set(fieldId, [&](BaseFormValue& field) { field.setStringValue(storedTextOf(fieldId)); }); };

    for (auto fieldId : { AppSettingsField::defaultQueue, AppSettingsField::maxDownloadRate, AppSettingsField::maxConcurrentDownloads,
                          AppSettingsField::maxConnectionsPerDownload, AppSettingsField::interceptMode, AppSettingsField::interceptKey })
        selectStored(fieldId);
    set(AppSettingsField::version, [](BaseFormValue& field) { field.setStringValue(juce::String(kel::currentVersion)); });
    set(AppSettingsField::buildDate, [](BaseFormValue& field) { field.setStringValue(BuildDate::text()); });
    showStored(AppSettingsField::downloadLocation);
    tickStored(AppSettingsField::proxyEnabled);
    selectStored(AppSettingsField::proxyType);
    for (auto fieldId : { AppSettingsField::proxyAddress, AppSettingsField::proxyPort, AppSettingsField::proxyUsername,
                          AppSettingsField::proxyPassword })
        showStored(fieldId);
    setSize(dialogWidth, dialogHeight);
    for (auto fieldId : { AppSettingsField::hideMainWindowOnStartup, AppSettingsField::monitorClipboardForLinks,
                          AppSettingsField::showAlertWhenDownloadFinishes, AppSettingsField::autoClearFinishedDownloads })
        tickStored(fieldId);

    auto* proxyEnabled = findValue(AppSettingsField::proxyEnabled);
    setProxyEnabled(proxyEnabled != nullptr && proxyEnabled->getBoolValue());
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
    for (auto fieldId : { AppSettingsField::proxyType, AppSettingsField::proxyAddress, AppSettingsField::proxyPort,
                          AppSettingsField::proxyUsername, AppSettingsField::proxyPassword })
        if (auto* field = findValue(fieldId))
            field->enableField(enabled);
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
            field->setBoolValue(Settings::getInt(key) == 1);
        else
            field->setIntValue(Settings::getInt(key));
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
        return refuse("EditCategory_InvalidLocation", leaving);
    SettingWrite::run([&] { Settings::set("download_location", text, false); });
}

void AppSettings::storeProxyAddress(const juce::String& text, bool leaving)
{
    // A login in the address would be stored in the clear; its own fields are stored encrypted.
    if (ProxyPortRules::hasUserInfo(text))
        return refuse("Settings_ProxyAddressHasLogin", leaving);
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
        return refuse("Settings_ProxyPortInvalid", leaving);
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

void AppSettings::refuse(const juce::String& messageKey, bool leaving)
{
    if (!leaving)
        return;
    refusedOnLeaving = true;
    ErrorNotice::show(Languages::getInstance()->_get(messageKey));
}

void AppSettings::onDialogButtonClicked(int buttonId)
{
    if (buttonId == AppSettingsButton::ok)
    {
        // A refused text stays open for the user to correct.
        refusedOnLeaving = false;
        typing.leaveAll();
        if (!refusedOnLeaving)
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
