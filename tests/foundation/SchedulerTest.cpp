#include <gtest/gtest.h>

#include "Scheduler.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace
{
// A week with a known calendar: 2024-01-07 is a Sunday.
enum Day { sunday = 7, monday = 8, tuesday = 9, wednesday = 10 };

juce::Time localTime(int dayOfJanuary2024, int hours, int minutes)
{
    return juce::Time(2024, 0, dayOfJanuary2024, hours, minutes, 0, 0, true);
}

Scheduler loadedScheduler(const juce::String& text)
{
    Scheduler scheduler;
    EXPECT_TRUE(scheduler.load(text));
    return scheduler;
}
} // namespace

// Runs every case in a time zone with daylight-saving changes, whatever the machine's zone is.
class SchedulerHold : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* zone = std::getenv("TZ"))
            previousZone = zone;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }

    void TearDown() override
    {
        if (previousZone)
            setenv("TZ", previousZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::optional<std::string> previousZone;
};

TEST_F(SchedulerHold, WindowsThroughTheWeek)
{
    struct Case { const char* schedule; int day, hours, minutes; bool held; };
    const char* const mondayNineToFive = "1,0,1,0,0,0,0,0,900,1700";
    const char* const mondayLate = "1,0,1,0,0,0,0,0,2200,200";
    const char* const mondayTuesdayLate = "1,0,1,1,0,0,0,0,2200,200";
    const char* const mondayEightToEight = "1,0,1,0,0,0,0,0,800,800";
    const char* const mondayAllDay = "1,0,1,0,0,0,0,0,0,0";
    const Case cases[] = {
        { "0,0,1,0,0,0,0,0,900,1700", monday, 8, 0, false },
        { "0,0,0,0,0,0,0,0,900,1700", sunday, 3, 0, false },
        { "", wednesday, 12, 0, false },
        { mondayNineToFive, monday, 8, 59, true },
        { mondayNineToFive, monday, 9, 0, false },
        { mondayNineToFive, monday, 16, 59, false },
        { mondayNineToFive, monday, 17, 0, true },
        { mondayNineToFive, tuesday, 10, 0, true },
        { mondayLate, monday, 21, 59, true },
        { mondayLate, monday, 22, 0, false },
        { mondayLate, tuesday, 1, 59, false },
        { mondayLate, tuesday, 2, 0, true },
        { mondayLate, tuesday, 22, 30, true },
        { mondayLate, sunday, 23, 0, true },
        { mondayTuesdayLate, tuesday, 1, 0, false },
        { mondayTuesdayLate, tuesday, 3, 0, true },
        { mondayTuesdayLate, tuesday, 22, 0, false },
        { mondayTuesdayLate, wednesday, 1, 0, false },
        { mondayEightToEight, monday, 7, 59, true },
        { mondayEightToEight, monday, 8, 0, false },
        { mondayEightToEight, tuesday, 7, 59, false },
        { mondayEightToEight, tuesday, 8, 0, true },
        { mondayAllDay, monday, 0, 0, false },
        { mondayAllDay, monday, 23, 59, false },
        { mondayAllDay, tuesday, 0, 0, true },
        { mondayAllDay, sunday, 12, 0, true },
    };
    for (const auto& c : cases)
    {
        const auto when = localTime(c.day, c.hours, c.minutes);
        ASSERT_EQ(when.getDayOfWeek(), c.day % 7);
        EXPECT_EQ(loadedScheduler(c.schedule).isEnabledAndNotInPeriod(when), c.held)
            << c.schedule << " on January " << c.day << " at " << c.hours << ":" << c.minutes;
    }
}

TEST_F(SchedulerHold, YesterdayIsTheCalendarDayAfterAClockChange)
{
    // Clocks went forward on Sunday 2024-03-31; 24 hours before Monday 00:30 is Saturday 23:30.
    const juce::Time mondayHalfPastMidnight(2024, 3, 1, 0, 30, 0, 0, true);
    ASSERT_EQ(mondayHalfPastMidnight.getDayOfWeek(), 1);
    ASSERT_EQ((mondayHalfPastMidnight - juce::RelativeTime::days(1)).getDayOfWeek(), 6);

    const auto sundayLate = loadedScheduler("1,1,0,0,0,0,0,0,2200,200");
    EXPECT_FALSE(sundayLate.isEnabledAndNotInPeriod(mondayHalfPastMidnight));
    const auto saturdayLate = loadedScheduler("1,0,0,0,0,0,0,1,2200,200");
    EXPECT_TRUE(saturdayLate.isEnabledAndNotInPeriod(mondayHalfPastMidnight));
}

TEST_F(SchedulerHold, ReadsTheClockWhenNoTimeIsGiven)
{
    EXPECT_FALSE(loadedScheduler("0,0,0,0,0,0,0,0,900,1700").isEnabledAndNotInPeriod());
    EXPECT_FALSE(loadedScheduler("1,1,1,1,1,1,1,1,0,0").isEnabledAndNotInPeriod());
    EXPECT_TRUE(loadedScheduler("1,0,0,0,0,0,0,0,0,0").isEnabledAndNotInPeriod());
}

TEST(Scheduler, TextForm)
{
    Scheduler scheduler;
    EXPECT_EQ(scheduler.save(), "0,1,1,1,1,1,1,1,0,0");

    scheduler = loadedScheduler("1,0,1,0,0,0,0,1,930,-5");
    EXPECT_TRUE(scheduler.enabled);
    EXPECT_EQ(scheduler.days, (std::array<bool, 7> { { false, true, false, false, false, false, true } }));
    EXPECT_EQ(scheduler.startTime, 930);
    EXPECT_EQ(scheduler.endTime, -5);
    EXPECT_EQ(scheduler.save(), "1,0,1,0,0,0,0,1,930,-5");

    // Nine values read as the reset values; an eleventh is ignored.
    EXPECT_EQ(loadedScheduler("1,0,1,0,0,0,0,1,930").save(), "0,1,1,1,1,1,1,1,0,0");
    EXPECT_EQ(loadedScheduler("1,0,1,0,0,0,0,1,930,1700,77").save(), "1,0,1,0,0,0,0,1,930,1700");

    scheduler.reset();
    EXPECT_EQ(scheduler.save(), "0,1,1,1,1,1,1,1,0,0");
}

TEST(Scheduler, DefaultAndEnabledTests)
{
    EXPECT_EQ(Scheduler::getDefault(true, ""), "1,1,1,1,1,1,1,1,0,0");
    EXPECT_EQ(Scheduler::getDefault(true, "0,0,1,0,0,0,0,0,900,1700"), "1,0,1,0,0,0,0,0,900,1700");
    EXPECT_EQ(Scheduler::getDefault(false, "1,0,1,0,0,0,0,0,900,1700"), "0,0,1,0,0,0,0,0,900,1700");
    EXPECT_EQ(Scheduler::getDefault(false, "1,0,1"), "0,1,1,1,1,1,1,1,0,0");

    EXPECT_FALSE(Scheduler::isEnabled(""));
    EXPECT_FALSE(Scheduler::isEnabled("1,1,1"));
    EXPECT_FALSE(Scheduler::isEnabled("0,1,1,1,1,1,1,1,0,0"));
    EXPECT_TRUE(Scheduler::isEnabled("1,1,1,1,1,1,1,1,0,0"));
}
