#include "AuthComponent.h"

#include "SettingWrite.h"

#include "CheckboxFormValue.h"
#include "PasswordFormValue.h"
#include "ReadOnlyTextFormValue.h"
#include "TextFormValue.h"

#include "Languages.h"

#include "Db.h"
#include "LoginInfo.h"
#include "Settings.h"

namespace
{
juce::String tr(const juce::String& key)
{
    return Languages::getInstance()->_get(key);
}
}

AuthComponent::AuthComponent(const DownloadInfo& infoToEdit, Manager& managerToUse)
    : manager(managerToUse), info(infoToEdit), domain(LoginInfo::domainOf(infoToEdit.source))
{
    addTab(tr("Tabs_General"));
    addValue(AuthField::domain, new ReadOnlyTextFormValue(tr("EditLogin_Domain"), {}));
    addValue(AuthField::username, new TextFormValue(tr("EditLogin_Username"), {}));
    addValue(AuthField::password, new PasswordFormValue(tr("EditLogin_Password"), {}));
    addValue(AuthField::saveDetails, new CheckboxFormValue(tr("EditLogin_SaveDetails"), {}));

    addDialogButton(tr("Button_Add"), AuthButton::add, false);
    addDialogButton(tr("Button_Cancel"), AuthButton::cancel, false);

    if (auto* field = findValue(AuthField::domain))
        field->setStringValue(domain);
    if (auto* field = findValue(AuthField::username))
        field->setStringValue(info.username);
    if (auto* field = findValue(AuthField::password))
        field->setStringValue(info.password);
    if (auto* field = findValue(AuthField::saveDetails))
        field->setBoolValue(Settings::getInt("remember_auth") == 1);

    setSize(dialogWidth, dialogHeight);
}

void AuthComponent::onFieldValueChanged(int fieldId)
{
    if (fieldId != AuthField::saveDetails)
        return;
    if (auto* box = findValue(AuthField::saveDetails))
        SettingWrite::storeTick(*box, "remember_auth");
}

void AuthComponent::onDialogButtonClicked(int buttonId)
{
    if (buttonId == AuthButton::add)
        applyLogin();
    closeDialogWindow();
}

void AuthComponent::applyLogin()
{
    const auto username = textOf(AuthField::username);
    const auto password = textOf(AuthField::password);

    // The download as it is now, so that changes made since the refusal (another queue, a speed
    // limit) are not undone; a download removed meanwhile is left alone.
    if (auto current = manager.findDownloadStatus(info.id))
    {
        auto& record = current->info;
        record.username = username;
        record.password = password;
        record.needsInfo = true; // the link is probed again with the login
        manager.updateDownload(record);
        manager.resetDownload(record.id);
    }

    if (isTicked(AuthField::saveDetails))
        Db::getInstance()->setLogin(domain, username, password);
}
