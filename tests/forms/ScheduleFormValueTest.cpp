#include "FormTestSupport.h"

#include "DbStorage.h"
#include "Languages.h"
#include "ScheduleFormValue.h"
#include "Settings.h"

namespace
{
class ScheduleFormValueTest : public FormFixture
{
protected:
    ScheduleFormValueTest()
    {
        field.fieldId = 3;
        field.listeners.add(&listener);
        listener.onReport = [this] { storedWhenReported = Settings::getString("default_schedule"); };
    }

    juce::StringArray stopItems()
    {
        juce::StringArray items;
        for (int index = 0; index < field.stopTime.getNumItems(); ++index)
            items.add(juce::String(field.stopTime.getItemId(index)) + " " + field.stopTime.getItemText(index));
        return items;
    }

    static juce::String nextDay(const char* hour)
    {
        return juce::String(hour) + " (" + translated("Misc_NextDay") + ")";
    }

    ScheduleFormValue field { "Schedule downloads", "" };
    RecordingListener listener;
    juce::String storedWhenReported;
};
}

TEST_F(ScheduleFormValueTest, NewFieldReadsAllOffFromMidnightToMidnight)
{
    EXPECT_EQ(field.getStringValue(), "0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(field.startTime.getNumItems(), 24);
    EXPECT_EQ(field.startTime.getItemText(23), "23:00");
    EXPECT_EQ(field.startTime.getItemId(23), 24);
    EXPECT_EQ(field.stopTime.getText(), nextDay("00:00"));
    EXPECT_FALSE(field.startTime.isEnabled());
    EXPECT_FALSE(field.mondayToggle.isEnabled());
    EXPECT_TRUE(field.enableToggle.isEnabled());
    EXPECT_EQ(field.getRequiredHeight(), 160);
}

TEST_F(ScheduleFormValueTest, StopListFollowsTheStart)
{
    field.setStringValue("1,1,1,1,1,1,1,1,0,100");
    auto items = stopItems();
    ASSERT_EQ(items.size(), 24);
    EXPECT_EQ(items[0], "2 01:00");
    EXPECT_EQ(items[22], "24 23:00");
    EXPECT_EQ(items[23], "1 " + nextDay("00:00"));
    EXPECT_EQ(field.stopTime.getNumItems(), 24) << "the separator is no item";

    field.setStringValue("1,1,1,1,1,1,1,1,2300,100");
    items = stopItems();
    ASSERT_EQ(items.size(), 24);
    EXPECT_EQ(items[0], "1 " + nextDay("00:00"));
    EXPECT_EQ(items[23], "24 " + nextDay("23:00"));
}

TEST_F(ScheduleFormValueTest, ShownTextsReadBackAsTheFieldHoldsThem)
{
    struct Case
    {
        const char* text;
        const char* readBack;
        const char* startShown;
        juce::String stopShown;
    };
    const std::vector<Case> cases {
        { "1,0,1,1,1,1,1,0,800,1700", "1,0,1,1,1,1,1,0,800,1700", "08:00", "17:00" },
        { "1,1,1,1,1,1,1,1,1330,200", "1,1,1,1,1,1,1,1,1300,200", "13:00", nextDay("02:00") },
        { "", "0,1,1,1,1,1,1,1,0,0", "00:00", nextDay("00:00") },
        { "1,1,1", "0,1,1,1,1,1,1,1,0,0", "00:00", nextDay("00:00") },
        // Times no clock shows read as 00:00, and show as 00:00.
        { "1,1,1,1,1,1,1,1,2400,-100", "1,1,1,1,1,1,1,1,0,0", "00:00", nextDay("00:00") },
        { "1,1,1,1,1,1,1,1,-100,2400", "1,1,1,1,1,1,1,1,0,0", "00:00", nextDay("00:00") },
        { "1,1,1,1,1,1,1,1,2200,99999", "1,1,1,1,1,1,1,1,2200,0", "22:00", nextDay("00:00") },
    };
    Settings::set("default_schedule", "stored before");
    for (const auto& c : cases)
    {
        field.setStringValue(c.text);
        EXPECT_EQ(field.getStringValue(), c.readBack) << c.text;
        EXPECT_EQ(field.startTime.getText(), c.startShown) << c.text;
        EXPECT_EQ(field.stopTime.getText(), c.stopShown) << c.text;
    }
    deliverMessages();
    EXPECT_TRUE(listener.reports.empty()) << "showing a text reports nothing";
    EXPECT_EQ(Settings::getString("default_schedule"), "stored before") << "and stores nothing";
}

TEST_F(ScheduleFormValueTest, ChangingTheStartKeepsTheStopId)
{
    field.setStringValue("1,1,1,1,1,1,1,1,800,1700");
    field.startTime.setSelectedId(21, juce::sendNotificationAsync);
    deliverMessages();

    EXPECT_EQ(field.stopTime.getSelectedId(), 18);
    EXPECT_EQ(field.stopTime.getText(), nextDay("17:00"));
    EXPECT_EQ(field.getStringValue(), "1,1,1,1,1,1,1,1,2000,1700");
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(ScheduleFormValueTest, ToggleStoresThenReportsAndHourChoiceOnlyReports)
{
    Settings::set("default_schedule", "stored before");
    field.enableToggle.triggerClick();
    deliverMessages();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(storedWhenReported, "1,0,0,0,0,0,0,0,0,0") << "stored before the report";
    EXPECT_TRUE(field.mondayToggle.isEnabled()) << "the enable toggle switches the widgets";

    field.saturdayToggle.triggerClick();
    deliverMessages();
    EXPECT_EQ(Settings::getString("default_schedule"), "1,0,0,0,0,0,0,1,0,0");

    field.stopTime.setSelectedId(7, juce::sendNotificationAsync);
    deliverMessages();
    EXPECT_EQ(listener.reports.size(), 3u);
    EXPECT_EQ(Settings::getString("default_schedule"), "1,0,0,0,0,0,0,1,0,0") << "an hour choice stores nothing";

    field.enableToggle.triggerClick();
    deliverMessages();
    EXPECT_FALSE(field.mondayToggle.isEnabled());
    EXPECT_TRUE(field.saturdayToggle.getToggleState()) << "switched-off widgets keep their values";
}

TEST_F(ScheduleFormValueTest, RefusedStoreIsShownAndTheClickStillCounts)
{
    Settings::set("default_schedule", "stored before");
    auto connection = DbStorage(Db::getDatabaseFile()).open();
    connection.execute("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'default_schedule' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");

    field.enableToggle.triggerClick();
    deliverMessages();
    field.mondayToggle.triggerClick();
    deliverMessages();

    // Said in the user's language, with the store's reason.
    const auto shown = Languages::getInstance()->_get("Message_SaveFailed").replace("{0}", "refused by test");
    ASSERT_NE(shown, "Message_SaveFailed");
    EXPECT_EQ(errors, juce::StringArray { shown }) << "shown once: the first alert is still open";
    EXPECT_TRUE(field.enableToggle.getToggleState());
    EXPECT_TRUE(field.mondayToggle.getToggleState());
    EXPECT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(Settings::getString("default_schedule"), "stored before");
}

TEST_F(ScheduleFormValueTest, EnableFieldSwitchesEverythingAndKeepsTheToggleRule)
{
    field.setStringValue("1,1,1,1,1,1,1,1,800,1700");
    field.enableField(false);
    EXPECT_FALSE(field.enableToggle.isEnabled());
    EXPECT_FALSE(field.startTime.isEnabled());
    EXPECT_EQ(field.getAlpha(), 0.8f);

    field.setStringValue("1,1,1,1,1,1,1,1,900,1700");
    EXPECT_FALSE(field.startTime.isEnabled()) << "a text shown in a disabled field enables nothing";
    EXPECT_FALSE(field.mondayToggle.isEnabled());

    field.enableField(true);
    EXPECT_TRUE(field.startTime.isEnabled());
    EXPECT_TRUE(field.mondayToggle.isEnabled());
    field.setStringValue("0,1,1,1,1,1,1,1,800,1700");
    field.enableField(true);
    EXPECT_FALSE(field.startTime.isEnabled()) << "the schedule stays off while its toggle is off";
}

TEST_F(ScheduleFormValueTest, LayoutIn160Pixels)
{
    field.setBounds(0, 0, 300, 160);
    using Bounds = juce::Rectangle<int>;
    EXPECT_EQ(field.enableToggle.getBounds(), Bounds(0, 0, 300, 25));
    EXPECT_EQ(field.mondayToggle.getBounds(), Bounds(0, 30, 100, 25));
    EXPECT_EQ(field.wednesdayToggle.getBounds(), Bounds(200, 30, 100, 25));
    EXPECT_EQ(field.thursdayToggle.getBounds(), Bounds(0, 55, 100, 25));
    EXPECT_EQ(field.saturdayToggle.getBounds(), Bounds(200, 55, 100, 25));
    EXPECT_EQ(field.sundayToggle.getBounds(), Bounds(0, 80, 100, 25));
    // The 50-px band at y 110, inset by 5: 290 wide, halves of 145.
    EXPECT_EQ(field.startAtLabel.getBounds(), Bounds(5, 110, 140, 25));
    EXPECT_EQ(field.startTime.getBounds(), Bounds(5, 135, 140, 25));
    EXPECT_EQ(field.stopAtLabel.getBounds(), Bounds(150, 110, 145, 25));
    EXPECT_EQ(field.stopTime.getBounds(), Bounds(150, 135, 145, 25));
    EXPECT_EQ(field.startAtLabel.text, translated("Misc_StartAt"));
    EXPECT_EQ(field.mondayToggle.getButtonText(), translated("Misc_Mon"));
}
