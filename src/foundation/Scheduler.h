#pragma once

#include "Serializable.h"

#include <array>

// A weekly time window. On the days that are switched on, downloading may run from startTime
// to endTime (hour * 100 + minute); an end not after the start means the end time on the next
// day. Outside the window the owner holds its downloads.
//
// Text form: ten values "enabled,Sun,Mon,Tue,Wed,Thu,Fri,Sat,start,end"; a text with fewer
// values reads as the reset values (disabled).
class Scheduler : public Serializable
{
public:
    Scheduler() = default;

    // Not enabled, every day on, start 0, end 0.
    void reset();

    bool loadValues(ValueArray& values) override;
    void saveValues(ValueArray& values) const override;

    // Whether the owner must hold now: the schedule is enabled and the local time lies outside
    // its window.
    bool isEnabledAndNotInPeriod() const;

    // The same decision at a given moment, read in local time.
    bool isEnabledAndNotInPeriod(const juce::Time& now) const;

    // The same decision for a local weekday (0 = Sunday) and time of day (hour * 100 + minute).
    bool isEnabledAndNotInPeriod(int weekday, int timeOfDay) const;

    // The stored default schedule text (the setting "default_schedule", empty when unset) with
    // its enabled value replaced by enabled; always ten values.
    static juce::String getDefault(bool enabled, const juce::String& storedDefaultSchedule);

    // Whether text loads as an enabled schedule.
    static bool isEnabled(const juce::String& text);

    static constexpr int valueCount = 10;

    bool enabled = false;
    std::array<bool, 7> days { { true, true, true, true, true, true, true } }; // Sunday first
    int startTime = 0;
    int endTime = 0;

private:
    bool isDaySet(int weekday) const noexcept;
};
