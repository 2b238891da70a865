#include "Scheduler.h"

#include <ctime>

void Scheduler::reset()
{
    *this = Scheduler();
}

bool Scheduler::loadValues(ValueArray& values)
{
    reset();
    if (values.size() < valueCount)
        return true; // a short text reads as the reset values

    enabled = values.nextBool();
    for (auto& day : days)
        day = values.nextBool();
    startTime = values.nextInt();
    endTime = values.nextInt();
    return true;
}

void Scheduler::saveValues(ValueArray& values) const
{
    const auto flag = [](bool set) { return juce::String(set ? "1" : "0"); };
    values.add(flag(enabled));
    for (const auto day : days)
        values.add(flag(day));
    values.add(juce::String(startTime));
    values.add(juce::String(endTime));
}

bool Scheduler::isEnabledAndNotInPeriod() const
{
    // Status reads ask this of every download several times a second: a disabled schedule
    // must not cost a clock and calendar reading.
    return enabled && isEnabledAndNotInPeriod(juce::Time::getCurrentTime());
}

bool Scheduler::isEnabledAndNotInPeriod(const juce::Time& now) const
{
    if (!enabled)
        return false;

    // One calendar conversion; each of the Time getters would make its own.
    const auto seconds = (time_t) (now.toMilliseconds() / 1000);
    std::tm local {};
    if (localtime_r(&seconds, &local) == nullptr)
        local = {}; // what the framework's own getters read then
    return isEnabledAndNotInPeriod(local.tm_wday, local.tm_hour * 100 + local.tm_min);
}

bool Scheduler::isEnabledAndNotInPeriod(int weekday, int timeOfDay) const
{
    if (!enabled)
        return false;

    const bool endsNextDay = startTime >= endTime;
    if (isDaySet(weekday) && timeOfDay >= startTime && (timeOfDay < endTime || endsNextDay))
        return false;

    // The day before by the calendar, not by subtracting 24 hours, which on the day after a
    // daylight-saving change can land two days back.
    const int yesterday = weekday == 0 ? 6 : weekday - 1;
    if (!isDaySet(yesterday))
        return true;

    return !(endsNextDay && timeOfDay < endTime);
}

juce::String Scheduler::getDefault(bool isEnabledByDefault, const juce::String& storedDefaultSchedule)
{
    Scheduler scheduler;
    scheduler.load(storedDefaultSchedule);
    scheduler.enabled = isEnabledByDefault;
    return scheduler.save();
}

bool Scheduler::isEnabled(const juce::String& text)
{
    Scheduler scheduler;
    scheduler.load(text);
    return scheduler.enabled;
}

bool Scheduler::isDaySet(int weekday) const noexcept
{
    return juce::isPositiveAndBelow(weekday, int(days.size())) && days[size_t(weekday)];
}
