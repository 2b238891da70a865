#include "DownloadDialogTestSupport.h"

#include "DownloadSettings.h"

#include "Scheduler.h"

namespace
{
class DownloadSettingsTest : public DownloadDialogFixture
{
protected:
    // A download in the list that does not run (its queue is paused).
    DownloadStatus addHeldDownload(const std::function<void(DownloadInfo&)>& edit = {})
    {
        manager->setQueuePaused(1, true);
        auto info = knownRecord("held.bin", 1000);
        if (edit)
            edit(info);
        manager->addDownload(info);
        return *manager->findDownloadStatus(info.id);
    }

    DownloadInfo current(const juce::String& id) { return manager->findDownloadStatus(id)->info; }

    int addSecondQueue()
    {
        QueueInfo queue;
        queue.name = "Second";
        return manager->addQueue(queue).id;
    }

    void confirm(DownloadSettings& dialog)
    {
        open(dialog);
        click(dialog, DownloadSettingsButton::ok);
    }
};
}

TEST_F(DownloadSettingsTest, PresetsShowTheDownloadAndTheLoginFieldsFollowTheBox)
{
    auto withLogin = addHeldDownload([](DownloadInfo& info) {
        info.username = "alice";
        info.password = "a-secret";
        info.referer = "http://127.0.0.1/page";
        info.maxDownloadRate = 1048576;
        info.schedule = "1,0,1,1,1,1,1,0,800,1700";
    });
    DownloadSettings dialog(withLogin, *manager);

    EXPECT_EQ(field(dialog, DownloadSettingsField::url).getStringValue(), withLogin.info.source);
    EXPECT_EQ(field(dialog, DownloadSettingsField::saveAs).getStringValue(), withLogin.info.destination);
    EXPECT_EQ(field(dialog, DownloadSettingsField::queue).getIntValue(), 1);
    EXPECT_EQ(field(dialog, DownloadSettingsField::maxDownloadRate).getIntValue(), 1048576);
    EXPECT_TRUE(field(dialog, DownloadSettingsField::useAuth).getBoolValue());
    EXPECT_EQ(field(dialog, DownloadSettingsField::username).getStringValue(), "alice");
    EXPECT_EQ(field(dialog, DownloadSettingsField::password).getStringValue(), "a-secret");
    EXPECT_EQ(field(dialog, DownloadSettingsField::referer).getStringValue(), "http://127.0.0.1/page");
    EXPECT_EQ(field(dialog, DownloadSettingsField::schedule).getStringValue(), "1,0,1,1,1,1,1,0,800,1700");
    EXPECT_TRUE(isFieldEnabled(dialog, DownloadSettingsField::username));
    EXPECT_TRUE(isFieldEnabled(dialog, DownloadSettingsField::password));
    EXPECT_EQ(dialog.getWidth(), DownloadSettings::dialogWidth);
    EXPECT_EQ(dialog.getHeight(), DownloadSettings::dialogHeight);

    tick(dialog, DownloadSettingsField::useAuth, false);
    EXPECT_FALSE(isFieldEnabled(dialog, DownloadSettingsField::username));
    EXPECT_FALSE(isFieldEnabled(dialog, DownloadSettingsField::password));
    confirm(dialog);

    const auto stored = current(withLogin.info.id);
    EXPECT_EQ(stored.username, "");
    EXPECT_EQ(stored.password, "");
    EXPECT_EQ(stored.referer, "http://127.0.0.1/page");
}

TEST_F(DownloadSettingsTest, APasswordWithoutUserNameOpensUntickedAndOkDropsIt)
{
    auto status = addHeldDownload([](DownloadInfo& info) { info.password = "orphan"; });
    DownloadSettings dialog(status, *manager);
    EXPECT_FALSE(field(dialog, DownloadSettingsField::useAuth).getBoolValue());
    EXPECT_FALSE(isFieldEnabled(dialog, DownloadSettingsField::username));
    EXPECT_FALSE(isFieldEnabled(dialog, DownloadSettingsField::password));
    confirm(dialog);
    EXPECT_EQ(current(status.info.id).password, "");
}

TEST_F(DownloadSettingsTest, OkAppliesQueueLimitScheduleAndLoginAndASwitchedOffScheduleIsStoredEmpty)
{
    const int second = addSecondQueue();
    auto status = addHeldDownload([](DownloadInfo& info) { info.schedule = "1,1,1,1,1,1,1,1,800,1700"; });
    DownloadSettings dialog(status, *manager);
    field(dialog, DownloadSettingsField::queue).setIntValue(second);
    field(dialog, DownloadSettingsField::maxDownloadRate).setIntValue(262144);
    tick(dialog, DownloadSettingsField::useAuth, true);
    type(dialog, DownloadSettingsField::username, "bob");
    type(dialog, DownloadSettingsField::password, "b-secret");
    type(dialog, DownloadSettingsField::referer, "http://127.0.0.1/from");
    field(dialog, DownloadSettingsField::schedule).setStringValue("0,1,1,1,1,1,1,1,800,1700");
    confirm(dialog);

    const auto stored = current(status.info.id);
    EXPECT_EQ(stored.queueId, second);
    EXPECT_EQ(stored.maxDownloadRate, 262144);
    EXPECT_EQ(stored.username, "bob");
    EXPECT_EQ(stored.password, "b-secret");
    EXPECT_EQ(stored.referer, "http://127.0.0.1/from");
    EXPECT_EQ(stored.schedule, "");
    EXPECT_EQ(storedDownloads().at(status.info.id).queueId, second) << "saved";
}

TEST_F(DownloadSettingsTest, CancelChangesNothing)
{
    auto status = addHeldDownload([](DownloadInfo& info) { info.username = "alice"; });
    DownloadSettings dialog(status, *manager);
    tick(dialog, DownloadSettingsField::useAuth, false);
    field(dialog, DownloadSettingsField::maxDownloadRate).setIntValue(262144);
    open(dialog);
    click(dialog, DownloadSettingsButton::cancel);

    const auto stored = current(status.info.id);
    EXPECT_EQ(stored.username, "alice");
    EXPECT_EQ(stored.maxDownloadRate, -1);
}

TEST_F(DownloadSettingsTest, ARunningDownloadKeepsItsLoginFieldsShutAndOkStillAppliesTheRest)
{
    const int second = addSecondQueue();
    auto info = trickleRecord("running.bin");
    info.username = "alice";
    info.password = "a-secret";
    info.referer = "http://127.0.0.1/page";
    manager->addDownload(info);
    ASSERT_TRUE(eventually([&] { return statusOf(info.id) == DownloadStatus::downloading; }));

    DownloadSettings dialog(*manager->findDownloadStatus(info.id), *manager);
    for (const int fieldId : { DownloadSettingsField::useAuth, DownloadSettingsField::username,
                               DownloadSettingsField::password, DownloadSettingsField::referer })
        EXPECT_FALSE(isFieldEnabled(dialog, fieldId)) << fieldId;
    EXPECT_TRUE(isFieldEnabled(dialog, DownloadSettingsField::queue));

    field(dialog, DownloadSettingsField::queue).setIntValue(second);
    field(dialog, DownloadSettingsField::maxDownloadRate).setIntValue(524288);
    confirm(dialog);

    const auto stored = current(info.id);
    EXPECT_EQ(stored.queueId, second);
    EXPECT_EQ(stored.maxDownloadRate, 524288);
    EXPECT_EQ(stored.username, "alice");
    EXPECT_EQ(stored.password, "a-secret");
    EXPECT_EQ(stored.referer, "http://127.0.0.1/page");
    EXPECT_TRUE(logHoldsNone({ "alice", "a-secret" }));
}

TEST_F(DownloadSettingsTest, ADownloadThatFinishesWhileTheDialogIsOpenStaysFinished)
{
    TestHttpServer::File file;
    file.size = 300000;
    server.serveFile("/finishing.bin", file);
    // A new download: it still needs its probe when the dialog takes its copy.
    DownloadInfo info(juce::String(server.url("/finishing.bin")), folder().getFullPathName(), 1);
    manager->addDownload(info);
    DownloadSettings dialog(*manager->findDownloadStatus(info.id), *manager);
    ASSERT_TRUE(dialog.getDownloadStatus().info.needsInfo);

    ASSERT_TRUE(eventually([&] { return statusOf(info.id) == DownloadStatus::finished; }));
    const auto finished = current(info.id);
    const auto modified = juce::File(finished.destination).getLastModificationTime();

    field(dialog, DownloadSettingsField::maxDownloadRate).setIntValue(131072);
    confirm(dialog);
    pump(500); // several passes of the manager

    const auto after = current(info.id);
    EXPECT_EQ(statusOf(info.id), DownloadStatus::finished);
    EXPECT_FALSE(after.needsInfo);
    EXPECT_EQ(after.destination, finished.destination);
    EXPECT_EQ(after.getBytesDone(), 300000);
    EXPECT_EQ(after.maxDownloadRate, 131072);
    EXPECT_EQ(juce::File(after.destination).getLastModificationTime(), modified);
    EXPECT_EQ(folder().getNumberOfChildFiles(juce::File::findFiles), 1) << "no second copy";
    EXPECT_TRUE(countsMatchDisk(after));
}

TEST_F(DownloadSettingsTest, AStoredValueThatIsNoItemSurvivesOk)
{
    auto status = addHeldDownload([](DownloadInfo& info) { info.maxDownloadRate = 100000; });
    DownloadSettings dialog(status, *manager);
    EXPECT_EQ(field(dialog, DownloadSettingsField::maxDownloadRate).getIntValue(), 0) << "no item shown";
    confirm(dialog);
    EXPECT_EQ(current(status.info.id).maxDownloadRate, 100000);
}

TEST_F(DownloadSettingsTest, ALinkWithUserInfoIsShownMasked)
{
    auto status = addHeldDownload();
    status.info.source = "http://alice:a-secret@127.0.0.1:9/file.bin";
    DownloadSettings dialog(status, *manager);
    const auto shown = field(dialog, DownloadSettingsField::url).getStringValue();
    EXPECT_FALSE(shown.contains("a-secret")) << shown;
    EXPECT_TRUE(shown.contains("127.0.0.1:9/file.bin")) << shown;
}

TEST_F(DownloadSettingsTest, ADownloadRemovedWhileTheDialogIsOpenIsLeftAlone)
{
    auto status = addHeldDownload();
    DownloadSettings dialog(status, *manager);
    manager->removeDownload(status.info.id);
    ASSERT_TRUE(eventually([&] { return !manager->findDownloadStatus(status.info.id).has_value(); }));
    confirm(dialog);
    EXPECT_TRUE(manager->getDownloadsWithStatus().isEmpty());
    EXPECT_EQ(storedDownloads().count(status.info.id), 0u);
}
