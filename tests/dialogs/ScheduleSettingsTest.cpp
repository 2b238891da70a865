#include "QueueSettingsDialogsFixture.h"

#include "ScheduleSettings.h"

#include "ScheduleFormValue.h"
#include "SettledWindow.h"

namespace
{
class ScheduleSettingsTest : public QueueSettingsDialogsFixture
{
protected:
    static constexpr const char* weekNights = "1,0,1,1,1,1,1,0,2200,600";

    void SetUp() override
    {
        QueueSettingsDialogsFixture::SetUp();
        if (!hasDisplay())
            GTEST_SKIP() << "OK and Cancel act on a showing dialog: needs the test display";
        start();
        for (const auto* name : { "a.bin", "b.bin", "c.bin" })
        {
            DownloadInfo info("https://files.invalid/" + juce::String(name),
                              folder().getChildFile(name).getFullPathName(), 1);
            info.paused = true;
            manager->addDownload(info);
            manager->setDownloadSchedule(info.id, weekNights);
            ids.add(info.id);
        }
    }

    void TearDown() override
    {
        dialog.reset();
        QueueSettingsDialogsFixture::TearDown();
    }

    void openDialog(const juce::StringArray& downloadIds, const juce::String& scheduleText)
    {
        dialog = std::make_unique<ScheduleSettings>(downloadIds, scheduleText, *manager);
        // Sizes and clicks are read once the window manager has answered the new window.
        ASSERT_TRUE(SettledWindow::waitUntilSettled(*dialog->openDialogWindow("Schedule")));
        pump();
    }

    void press(int buttonId)
    {
        dialog->findDialogButton(buttonId)->triggerClick();
        pump();
    }

    std::map<juce::String, juce::String> storedSchedules()
    {
        std::map<juce::String, juce::String> schedules;
        for (const auto& info : Db::getInstance()->getDownloads())
            schedules[info.id] = info.schedule;
        return schedules;
    }

    ScheduleFormValue& editor() { return dynamic_cast<ScheduleFormValue&>(*dialog->findValue(ScheduleSettingsField::schedule)); }

    juce::StringArray ids;
    std::unique_ptr<ScheduleSettings> dialog;
};
}

TEST_F(ScheduleSettingsTest, ASwitchedOffScheduleIsStoredEmptyOnEveryListedDownload)
{
    openDialog({ ids[0], ids[1] }, weekNights);
    EXPECT_EQ(dialog->getWidth(), 500);
    EXPECT_EQ(dialog->getHeight(), 255);
    EXPECT_EQ(editor().getStringValue(), weekNights);

    editor().enableToggle.triggerClick();
    pump();
    EXPECT_TRUE(editor().getStringValue().startsWith("0,"));
    press(ScheduleSettingsButton::ok);

    const auto stored = storedSchedules();
    EXPECT_EQ(stored.at(ids[0]), "");
    EXPECT_EQ(stored.at(ids[1]), "");
    EXPECT_EQ(stored.at(ids[2]), weekNights); // not listed
    EXPECT_EQ(statuses()[ids[0]].info.schedule, "");
    EXPECT_EQ(dialog->getDialogWindow(), nullptr);
}

TEST_F(ScheduleSettingsTest, ARemovedDownloadIsSkippedAndTheOthersChange)
{
    const juce::String everyMorning = "1,1,1,1,1,1,1,1,800,900";
    openDialog(ids, everyMorning);
    manager->removeDownload(ids[1]);
    ASSERT_TRUE(eventually([&] { return statuses().count(ids[1]) == 0; }));

    press(ScheduleSettingsButton::ok);

    const auto stored = storedSchedules();
    EXPECT_EQ(stored.count(ids[1]), 0u);
    EXPECT_EQ(stored.at(ids[0]), everyMorning);
    EXPECT_EQ(stored.at(ids[2]), everyMorning);
}

TEST_F(ScheduleSettingsTest, CancelChangesNoDownload)
{
    const auto before = storedSchedules();
    openDialog(ids, "1,1,1,1,1,1,1,1,800,900");
    press(ScheduleSettingsButton::cancel);

    EXPECT_EQ(storedSchedules(), before);
    EXPECT_EQ(dialog->getDialogWindow(), nullptr);
}
