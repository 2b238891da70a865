#pragma once

#include "BaseFormValue.h"

#include <array>

// Edits a weekly time window as a schedule text (see Scheduler): an enable toggle, seven day
// toggles and a start and a stop hour. The stop list is rebuilt from the start, so one stop id
// names an hour the same day or the next. Every toggle click also stores the text as the
// default for the next new schedule ("default_schedule"); choosing an hour stores nothing.
class ScheduleFormValue : public BaseFormValue,
                          private juce::ComboBox::Listener,
                          private juce::Button::Listener
{
public:
    ScheduleFormValue(const juce::String& labelText, const juce::String& descriptionText);
    ~ScheduleFormValue() override;

    juce::String getStringValue() override;
    // Shows a schedule text; reports nothing and stores nothing. Times outside 00:00-23:59 show
    // as 00:00, which is what the field then reads.
    void setStringValue(const juce::String& value) override;
    void enableField(bool enabled) override;
    int getRequiredHeight() override;
    void resized() override;

    void enableSchedule(bool enabled);
    void populateStopTime();

    juce::ComboBox startTime;
    juce::ComboBox stopTime;
    juce::ToggleButton enableToggle;
    juce::ToggleButton mondayToggle;
    juce::ToggleButton tuesdayToggle;
    juce::ToggleButton wednesdayToggle;
    juce::ToggleButton thursdayToggle;
    juce::ToggleButton fridayToggle;
    juce::ToggleButton saturdayToggle;
    juce::ToggleButton sundayToggle;
    TextSpan startAtLabel;
    TextSpan stopAtLabel;

private:
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void buttonClicked(juce::Button* button) override;

    // Sunday first, as the schedule text orders them.
    std::array<juce::ToggleButton*, 7> dayTogglesFromSunday();
    void storeAsDefault();

    bool fieldEnabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScheduleFormValue)
};
