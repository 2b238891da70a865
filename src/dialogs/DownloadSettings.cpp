#include "DownloadSettings.h"

#include "CheckboxFormValue.h"
#include "ComboFormValue.h"
#include "DownloadSpeedLimitValue.h"
#include "PasswordFormValue.h"
#include "ReadOnlyMultilineTextFormValue.h"
#include "ScheduleFormValue.h"
#include "TextFormValue.h"

#include "DisplayText.h"
#include "KelLogger.h"
#include "Languages.h"

namespace
{
juce::String tr(const juce::String& key)
{
    return Languages::getInstance()->_get(key);
}
}

DownloadSettings::DownloadSettings(const DownloadStatus& status, Manager& managerToUse)
    : manager(managerToUse), downloadStatus(status)
{
    addFields();
    addDialogButton(tr("Button_OK"), DownloadSettingsButton::ok, false);
    addDialogButton(tr("Button_Cancel"), DownloadSettingsButton::cancel, false);
    applyPresets();
    enableByStatus();
    setSize(dialogWidth, dialogHeight);
}

void DownloadSettings::addFields()
{
    addTab(tr("Tabs_General"));
    addTab(tr("Tabs_Advanced"));
    addTab(tr("Tabs_Schedule"));

    addValue(DownloadSettingsField::url, new ReadOnlyMultilineTextFormValue(tr("Download_Url"), {}));
    addValue(DownloadSettingsField::saveAs, new ReadOnlyMultilineTextFormValue(tr("Download_SaveAs"), {}));
    ++currentSection;
    addValue(DownloadSettingsField::queue, new ComboFormValue(tr("Download_Queue"), {}, getQueues(manager)));
    addValue(DownloadSettingsField::maxDownloadRate, new DownloadSpeedLimitValue(tr("Misc_LimitDesc"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(DownloadSettingsField::useAuth, new CheckboxFormValue(tr("EditLogin_UseAuth"), {}));
    addValue(DownloadSettingsField::username, new TextFormValue(tr("EditLogin_Username"), {}));
    addValue(DownloadSettingsField::password, new PasswordFormValue(tr("EditLogin_Password"), {}));
    ++currentSection;
    addValue(DownloadSettingsField::referer, new TextFormValue(tr("Download_Referer"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(DownloadSettingsField::schedule, new ScheduleFormValue(tr("Misc_EnableSchedule"), {}));
}

void DownloadSettings::applyPresets()
{
    const auto& info = downloadStatus.info;
    auto set = [this](int fieldId, const std::function<void(BaseFormValue&)>& apply) {
        if (auto* field = findValue(fieldId))
            apply(*field);
    };

    // A password in the link would otherwise show in the clear beside the masked password field.
    set(DownloadSettingsField::url, [&](auto& field) { field.setStringValue(KelLogger::redactUrl(info.source)); });
    set(DownloadSettingsField::saveAs, [&](auto& field) { field.setStringValue(DisplayText::forFileName(info.destination)); });
    set(DownloadSettingsField::maxDownloadRate, [&](auto& field) { field.setIntValue(info.maxDownloadRate); });
    set(DownloadSettingsField::schedule, [&](auto& field) { field.setStringValue(info.schedule); });
    set(DownloadSettingsField::referer, [&](auto& field) { field.setStringValue(info.referer); });
    set(DownloadSettingsField::queue, [&](auto& field) { field.setIntValue(info.queueId); });
    set(DownloadSettingsField::useAuth, [&](auto& field) { field.setBoolValue(info.username.isNotEmpty()); });
    set(DownloadSettingsField::username, [&](auto& field) { field.setStringValue(info.username); });
    set(DownloadSettingsField::password, [&](auto& field) { field.setStringValue(info.password); });
}

void DownloadSettings::enableByStatus()
{
    if (downloadStatus.status == DownloadStatus::downloading)
    {
        enableFields({ DownloadSettingsField::useAuth, DownloadSettingsField::username, DownloadSettingsField::password,
                       DownloadSettingsField::referer },
                     false);
        return;
    }

    enableFields({ DownloadSettingsField::useAuth, DownloadSettingsField::referer }, true);
    enableDisableAuthFields();
}

void DownloadSettings::enableDisableAuthFields()
{
    enableFields({ DownloadSettingsField::username, DownloadSettingsField::password },
                 isTicked(DownloadSettingsField::useAuth));
}

void DownloadSettings::onFieldValueChanged(int fieldId)
{
    if (fieldId == DownloadSettingsField::useAuth)
        enableDisableAuthFields();
}

void DownloadSettings::onDialogButtonClicked(int buttonId)
{
    if (buttonId != DownloadSettingsButton::cancel)
        applyEdits();
    closeDialogWindow();
}

void DownloadSettings::applyEdits()
{
    // The download as it is now, not as it was when the dialog opened: only the fields this
    // dialog edits are taken from it. A download removed meanwhile is left alone.
    auto current = manager.findDownloadStatus(downloadStatus.info.id);
    if (!current)
        return;

    auto& info = current->info;
    const bool useAuth = isTicked(DownloadSettingsField::useAuth);
    info.username = useAuth ? textOf(DownloadSettingsField::username) : juce::String();
    info.password = useAuth ? textOf(DownloadSettingsField::password) : juce::String();
    info.schedule = textOf(DownloadSettingsField::schedule);
    info.referer = textOf(DownloadSettingsField::referer);
    // A combo without a selection (a stored value that is no item) keeps the download's value.
    info.queueId = chosenIdOr(DownloadSettingsField::queue, info.queueId);
    info.maxDownloadRate = chosenIdOr(DownloadSettingsField::maxDownloadRate, info.maxDownloadRate);
    // Nothing edited here asks for a new probe. The copy may still carry the request of a download
    // that probed and stopped a moment ago; handing that on would restart it under a new name.
    info.needsInfo = false;
    manager.updateDownload(info);
}
