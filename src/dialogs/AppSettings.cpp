#include "AppSettings.h"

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
#include "Languages.h"
#include "NumberText.h"
#include "Settings.h"

#include <algorithm>

namespace
{
using Kind = AppSettingsFields::Kind;

void storeNumber(const char* key, long long value)
{
    Db::getInstance()->setSetting(key, value);
}

std::vector<ComboFormValue::Item> itemsOf(const AppSettingsFields::Field& field)
{
    std::vector<ComboFormValue::Item> items;
    for (const auto& choice : field.choices)
        items.push_back({ field.translatedChoices ? Languages::getInstance()->_get(choice.label) : juce::String(choice.label),
                          choice.id });
    return items;
}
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
    for (const auto* titleKey : AppSettingsFields::pageTitleKeys())
        addTab(Languages::getInstance()->_get(titleKey));
    for (const auto& field : AppSettingsFields::all())
    {
        currentTab = field.page;
        currentSection = field.section;
        addValue(field.id, makeFormValue(field, manager).release());
    }
}

std::unique_ptr<BaseFormValue> AppSettings::makeFormValue(const Field& field, Manager& manager)
{
    const auto label = Languages::getInstance()->_get(field.labelKey);
    const juce::String noDescription;
    switch (field.kind)
    {
        case Kind::folder:     return std::make_unique<FolderChooserFormValue>(label, noDescription);
        case Kind::queue:      return std::make_unique<ComboFormValue>(label, noDescription, getQueues(manager));
        case Kind::choice:     return std::make_unique<ComboFormValue>(label, noDescription, itemsOf(field));
        case Kind::count:      return std::make_unique<ComboFormValue>(label, noDescription, getComboRange(field.highest));
        case Kind::speedLimit: return std::make_unique<DownloadSpeedLimitValue>(label, noDescription);
        case Kind::checkbox:   return std::make_unique<CheckboxFormValue>(label, noDescription);
        case Kind::text:
        case Kind::port:       return std::make_unique<TextFormValue>(label, noDescription);
        case Kind::password:   return std::make_unique<PasswordFormValue>(label, noDescription);
        case Kind::readOnly:   return std::make_unique<ReadOnlyTextFormValue>(label, noDescription);
    }
    throw std::logic_error("AppSettings: a field of unknown kind");
}

void AppSettings::loadFields()
{
    for (const auto& field : AppSettingsFields::all())
        showStored(field);
    setSize(dialogWidth, dialogHeight);
    for (const auto& field : AppSettingsFields::all())
        if (field.kind == Kind::checkbox)
            enableFieldsOf(field.id, isTicked(field.id));
}

void AppSettings::showStored(const Field& field)
{
    auto* value = findValue(field.id);
    if (value == nullptr)
        return;
    if (field.kind == Kind::readOnly)
        value->setStringValue(field.shownText());
    else if (field.isTyped())
        value->setStringValue(storedTextOf(field));
    else if (field.kind == Kind::checkbox)
        // Only 1 ticks a box: a word, 2 or an empty text shows it unticked.
        value->setBoolValue(Settings::getInt(field.settingKey) == 1);
    else
        value->setIntValue(Settings::getInt(field.settingKey));
}

void AppSettings::enableFieldsOf(int checkboxId, bool enabled)
{
    for (const auto& field : AppSettingsFields::all())
        if (auto* value = findValue(field.id); value != nullptr && field.enabledBy == checkboxId)
            value->enableField(enabled);
}

void AppSettings::listenToTextEditors(bool listen)
{
    for (const auto& field : AppSettingsFields::all())
        if (auto* text = typedFieldOf(field))
        {
            if (listen)
                text->editor.addListener(this);
            else
                text->editor.removeListener(this);
        }
}

TextFormValue* AppSettings::typedFieldOf(const Field& field) const
{
    return field.isTyped() ? dynamic_cast<TextFormValue*>(findValue(field.id)) : nullptr;
}

void AppSettings::setProxyEnabled(bool enabled)
{
    enableFieldsOf(AppSettingsField::proxyEnabled, enabled);
}

juce::String AppSettings::storedTextOf(const Field& field)
{
    return Settings::getString(field.settingKey, field.encrypted);
}

int AppSettings::chosenProxyType() const
{
    return chosenIdOr(AppSettingsField::proxyType, 0);
}

void AppSettings::onFieldValueChanged(int fieldId)
{
    const auto* field = AppSettingsFields::find(fieldId);
    auto* value = findValue(fieldId);
    if (field == nullptr || value == nullptr || !field->storesSetting())
        return;

    if (field->isTyped())
    {
        // Also reached for the texts shown at opening: a text that is what is stored is no edit.
        if (value->getStringValue() == storedTextOf(*field))
            typing.forget(fieldId);
        else
            typing.edited(fieldId);
        return;
    }

    typing.storePending();
    storeChoice(*field);
}

void AppSettings::storeChoice(const Field& field)
{
    auto* value = findValue(field.id);
    if (value == nullptr)
        return;

    const auto isCheckbox = field.kind == Kind::checkbox;
    const long long chosen = isCheckbox ? (value->getBoolValue() ? 1 : 0) : value->getIntValue();
    if (!SettingWrite::run([&] { storeNumber(field.settingKey, chosen); }))
    {
        // The field goes back to what is stored, so it never shows a choice that is not in force.
        showStored(field);
        return;
    }

    if (isCheckbox)
        enableFieldsOf(field.id, chosen == 1);
    if (field.id == AppSettingsField::proxyType)
        applyTypeRule();
}

void AppSettings::storeText(int fieldId, bool leaving)
{
    const auto* field = AppSettingsFields::find(fieldId);
    auto* value = findValue(fieldId);
    if (field == nullptr || value == nullptr)
        return;
    const auto text = value->getStringValue();
    if (text == storedTextOf(*field))
        return;
    if (!field->accepts(text, chosenProxyType()))
        return refuse(*field, leaving);

    if (field->kind == Kind::port)
        return storeProxyPort(text, leaving);
    if (!SettingWrite::run([&] { Settings::set(field->settingKey, text, field->encrypted); }))
        return;

    // A port in the proxy's address becomes the proxy port.
    if (fieldId == AppSettingsField::proxyAddress)
        if (const auto port = Settings::getProxyAddressPort(text); port != 0)
            putProxyPort(port);
}

void AppSettings::storeProxyPort(const juce::String& text, bool leaving)
{
    if (!leaving)
    {
        // While the user types, only a complete port is stored and the text is left alone.
        if (const auto port = ProxyPortRules::portForTypedText(text))
            SettingWrite::run([&] { storeNumber(AppSettingsFields::keyOf(AppSettingsField::proxyPort), *port); });
        return;
    }

    if (const auto port = ProxyPortRules::portForLeavingText(text, chosenProxyType()))
        putProxyPort(*port);
}

void AppSettings::applyTypeRule()
{
    auto* address = findValue(AppSettingsField::proxyAddress);
    auto* port = findValue(AppSettingsField::proxyPort);
    if (address == nullptr || port == nullptr || findValue(AppSettingsField::proxyType) == nullptr)
        return;
    if (Settings::getProxyAddressPort(address->getStringValue()) == 0 && NumberText::toInt(port->getStringValue()) == 0)
        putProxyPort(ProxyPortRules::defaultPortForType(chosenProxyType()));
}

void AppSettings::putProxyPort(int port)
{
    const auto* key = AppSettingsFields::keyOf(AppSettingsField::proxyPort);
    if (auto* field = findValue(AppSettingsField::proxyPort))
        field->setStringValue(juce::String(port));
    if (juce::String(port) != Settings::getString(key))
        SettingWrite::run([&] { storeNumber(key, port); });
}

void AppSettings::refuse(const Field& field, bool leaving)
{
    if (leaving)
        ErrorNotice::show(Languages::getInstance()->_get(field.refusalKey));
}

bool AppSettings::showsRefusedText() const
{
    const auto& fields = AppSettingsFields::all();
    return std::any_of(fields.begin(), fields.end(), [this](const Field& field) {
        const auto text = textOf(field.id);
        return field.isTyped() && text != storedTextOf(field) && !field.accepts(text, chosenProxyType());
    });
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

int AppSettings::fieldIdOfEditor(const juce::TextEditor& editor) const
{
    for (const auto& field : AppSettingsFields::all())
        if (auto* text = typedFieldOf(field); text != nullptr && &text->editor == &editor)
            return field.id;
    return AppSettingsFields::noField;
}

void AppSettings::textEditorFocusLost(juce::TextEditor& editor)
{
    typing.left(fieldIdOfEditor(editor));
}

void AppSettings::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    typing.left(fieldIdOfEditor(editor));
}
