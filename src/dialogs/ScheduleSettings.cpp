#include "ScheduleSettings.h"

#include "SettingWrite.h"
#include "Languages.h"
#include "Manager.h"
#include "ScheduleFormValue.h"

ScheduleSettings::ScheduleSettings(const juce::StringArray& ids, const juce::String& scheduleText)
    : ScheduleSettings(ids, scheduleText, *Manager::getInstance())
{
}

ScheduleSettings::ScheduleSettings(const juce::StringArray& ids, const juce::String& scheduleText, Manager& managerToUse)
    : manager(managerToUse)
{
    auto* languages = Languages::getInstance();
    addTab(languages->_get("Tabs_General"));
    auto* scheduleField = new ScheduleFormValue(languages->_get("Misc_EnableSchedule"), {});
    addValue(ScheduleSettingsField::schedule, scheduleField);
    scheduleField->setStringValue(scheduleText);

    addDialogButton(languages->_get("Button_OK"), ScheduleSettingsButton::ok, false);
    addDialogButton(languages->_get("Button_Cancel"), ScheduleSettingsButton::cancel, false);
    setSize(dialogWidth, dialogHeight);
    downloadIds = ids;
}

void ScheduleSettings::onDialogButtonClicked(int buttonId)
{
    if (buttonId == ScheduleSettingsButton::ok)
        applySchedule();
    closeDialogWindow();
}

void ScheduleSettings::applySchedule()
{
    auto* field = findValue(ScheduleSettingsField::schedule);
    if (field == nullptr)
        return;

    const auto scheduleText = field->getStringValue();
    for (const auto& id : downloadIds)
    {
        SettingWrite::run([&] { manager.setDownloadSchedule(id, scheduleText); });
    }
}
