#include "ScheduleFormValue.h"

#include "Languages.h"
#include "Scheduler.h"
#include "SettingWrite.h"
#include "Settings.h"

namespace
{
constexpr int hoursPerDay = 24;
constexpr int latestTime = 2359;
constexpr int toggleRowHeight = 25;
constexpr int gap = 5;
constexpr int dayGridHeight = 75;
constexpr int timeBandHeight = 50;
constexpr int timeBandInset = 5;
constexpr int requiredHeight = toggleRowHeight + gap + dayGridHeight + gap + timeBandHeight;

juce::String hourText(int hour)
{
    return juce::String(hour).paddedLeft('0', 2) + ":00";
}

int idOfTime(int time)
{
    if (time < 0 || time > latestTime)
        time = 0;
    return time / 100 + 1;
}

int timeOfId(int id)
{
    const int time = id * 100 - 100;
    return time < 0 || time > latestTime ? 0 : time;
}
}

ScheduleFormValue::ScheduleFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : BaseFormValue(labelText, descriptionText), enableToggle(labelText)
{
    // The enable toggle carries the label; the description is not shown.
    removeChildComponent(&label);
    removeChildComponent(&description);

    mondayToggle.setButtonText(Languages::getInstance()->_get("Misc_Mon"));
    tuesdayToggle.setButtonText(Languages::getInstance()->_get("Misc_Tue"));
    wednesdayToggle.setButtonText(Languages::getInstance()->_get("Misc_Wed"));
    thursdayToggle.setButtonText(Languages::getInstance()->_get("Misc_Thu"));
    fridayToggle.setButtonText(Languages::getInstance()->_get("Misc_Fri"));
    saturdayToggle.setButtonText(Languages::getInstance()->_get("Misc_Sat"));
    sundayToggle.setButtonText(Languages::getInstance()->_get("Misc_Sun"));
    startAtLabel.text = Languages::getInstance()->_get("Misc_StartAt");
    stopAtLabel.text = Languages::getInstance()->_get("Misc_StopAt");

    for (int hour = 0; hour < hoursPerDay; ++hour)
        startTime.addItem(hourText(hour), hour + 1);

    for (auto* comboBox : { &startTime, &stopTime })
    {
        addAndMakeVisible(comboBox);
        comboBox->addListener(this);
    }
    addAndMakeVisible(enableToggle);
    enableToggle.addListener(this);
    for (auto* day : dayTogglesFromSunday())
    {
        addAndMakeVisible(day);
        day->addListener(this);
    }
    addAndMakeVisible(startAtLabel);
    addAndMakeVisible(stopAtLabel);

    startTime.setSelectedId(1, juce::dontSendNotification);
    populateStopTime();
    enableSchedule(false);
}

ScheduleFormValue::~ScheduleFormValue()
{
    for (auto* comboBox : { &startTime, &stopTime })
        comboBox->removeListener(this);
    enableToggle.removeListener(this);
    for (auto* day : dayTogglesFromSunday())
        day->removeListener(this);
}

std::array<juce::ToggleButton*, 7> ScheduleFormValue::dayTogglesFromSunday()
{
    return { &sundayToggle,   &mondayToggle, &tuesdayToggle, &wednesdayToggle,
             &thursdayToggle, &fridayToggle, &saturdayToggle };
}

juce::String ScheduleFormValue::getStringValue()
{
    Scheduler scheduler;
    scheduler.reset();
    scheduler.enabled = enableToggle.getToggleState();
    const auto days = dayTogglesFromSunday();
    for (size_t day = 0; day < days.size(); ++day)
        scheduler.days[day] = days[day]->getToggleState();
    scheduler.startTime = timeOfId(startTime.getSelectedId());
    scheduler.endTime = timeOfId(stopTime.getSelectedId());
    return scheduler.save();
}

void ScheduleFormValue::setStringValue(const juce::String& value)
{
    Scheduler scheduler;
    scheduler.reset();
    scheduler.load(value);

    enableToggle.setToggleState(scheduler.enabled, juce::dontSendNotification);
    const auto days = dayTogglesFromSunday();
    for (size_t day = 0; day < days.size(); ++day)
        days[day]->setToggleState(scheduler.days[day], juce::dontSendNotification);

    startTime.setSelectedId(idOfTime(scheduler.startTime), juce::dontSendNotification);
    // Every stop list holds all 24 ids, so the rebuild below keeps this one.
    stopTime.setSelectedId(idOfTime(scheduler.endTime), juce::dontSendNotification);
    populateStopTime();
    // A disabled field stays disabled whatever the text says.
    enableSchedule(fieldEnabled && scheduler.enabled);
}

void ScheduleFormValue::enableField(bool enabled)
{
    BaseFormValue::enableField(enabled);
    fieldEnabled = enabled;
    enableToggle.setEnabled(enabled);
    enableSchedule(enabled && enableToggle.getToggleState());
}

void ScheduleFormValue::enableSchedule(bool enabled)
{
    startTime.setEnabled(enabled);
    stopTime.setEnabled(enabled);
    startAtLabel.setEnabled(enabled);
    stopAtLabel.setEnabled(enabled);
    for (auto* day : dayTogglesFromSunday())
        day->setEnabled(enabled);
}

void ScheduleFormValue::populateStopTime()
{
    const int start = startTime.getSelectedId();
    const int kept = stopTime.getNumItems() > 0 ? stopTime.getSelectedId() : 1;

    stopTime.clear(juce::dontSendNotification);
    for (int hour = start; hour < hoursPerDay; ++hour)
        stopTime.addItem(hourText(hour), hour + 1);
    stopTime.addSeparator();
    const auto nextDay = " (" + Languages::getInstance()->_get("Misc_NextDay") + ")";
    for (int hour = 0; hour < start; ++hour)
        stopTime.addItem(hourText(hour) + nextDay, hour + 1);

    stopTime.setSelectedId(kept, juce::dontSendNotification);
}

int ScheduleFormValue::getRequiredHeight()
{
    return requiredHeight;
}

void ScheduleFormValue::resized()
{
    auto area = getLocalBounds();
    enableToggle.setBounds(area.removeFromTop(toggleRowHeight));
    area.removeFromTop(juce::jmin(gap, area.getHeight()));

    auto grid = area.removeFromTop(dayGridHeight);
    const int columnWidth = getWidth() / 3;
    const std::array<std::array<juce::ToggleButton*, 3>, 3> rows { {
        { &mondayToggle, &tuesdayToggle, &wednesdayToggle },
        { &thursdayToggle, &fridayToggle, &saturdayToggle },
        { &sundayToggle, nullptr, nullptr },
    } };
    for (const auto& row : rows)
    {
        auto rowArea = grid.removeFromTop(toggleRowHeight);
        for (auto* day : row)
        {
            auto cell = rowArea.removeFromLeft(columnWidth);
            if (day != nullptr)
                day->setBounds(cell);
        }
    }
    area.removeFromTop(juce::jmin(gap, area.getHeight()));

    auto band = area.removeFromTop(timeBandHeight);
    band.removeFromLeft(juce::jmin(timeBandInset, band.getWidth()));
    band.removeFromRight(juce::jmin(timeBandInset, band.getWidth()));
    const int halfWidth = band.getWidth() / 2;
    auto startColumn = band.removeFromLeft(juce::jmax(0, halfWidth - gap));
    band.removeFromLeft(juce::jmin(gap, band.getWidth()));
    auto stopColumn = band;
    startAtLabel.setBounds(startColumn.removeFromTop(toggleRowHeight));
    startTime.setBounds(startColumn);
    stopAtLabel.setBounds(stopColumn.removeFromTop(toggleRowHeight));
    stopTime.setBounds(stopColumn);
}

void ScheduleFormValue::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox == &startTime)
        populateStopTime();
    reportValueChanged();
}

void ScheduleFormValue::buttonClicked(juce::Button* button)
{
    if (button == &enableToggle)
        enableSchedule(enableToggle.getToggleState());

    juce::Component::SafePointer<ScheduleFormValue> self(this);
    storeAsDefault();
    if (self != nullptr)
        reportValueChanged();
}

void ScheduleFormValue::storeAsDefault()
{
    // Out of a button callback the error would end the program; the toggle keeps its state.
    SettingWrite::run([this] { Settings::set("default_schedule", getStringValue()); });
}
