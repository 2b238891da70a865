#pragma once

#include "BaseSettingsComponent.h"

class Manager;

namespace ScheduleSettingsField
{
enum : int
{
    schedule = 1
};
}

namespace ScheduleSettingsButton
{
enum : int
{
    ok = 1,
    cancel = 2
};
}

// Sets one weekly schedule on the downloads that were selected when it was opened. OK gives
// each of them the edited schedule (a switched-off schedule is stored empty); downloads removed
// meanwhile are skipped.
class ScheduleSettings : public BaseSettingsComponent
{
public:
    ScheduleSettings(const juce::StringArray& downloadIds, const juce::String& scheduleText, Manager& manager);
    ScheduleSettings(const juce::StringArray& downloadIds, const juce::String& scheduleText);

    void onDialogButtonClicked(int buttonId) override;

    juce::StringArray downloadIds;

    static constexpr int dialogWidth = 500;
    static constexpr int dialogHeight = 255;

private:
    void applySchedule();

    Manager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScheduleSettings)
};
