#include "MainWindowTestSupport.h"

#include "BytePattern.h"
#include "MainToolbarCommand.h"
#include "TestHttpServer.h"
#include "UpdateTestBed.h"

namespace
{
DownloadInfo unauthorized(DownloadInfo info, const juce::String& username, const juce::String& password)
{
    info.error = DownloadInfo::httpError;
    info.httpErrorCode = 401;
    info.username = username;
    info.password = password;
    return info;
}
}

using Commands = MainWindowFixture;

TEST_F(Commands, MovesKeepTheSelectionOnTheMovedDownloads)
{
    struct Case
    {
        int command;
        std::vector<int> selected;
        std::vector<int> order; // the new order, as old row numbers
        std::vector<int> selectedAfter;
    };
    const std::vector<Case> cases {
        { MainToolbarCommand::moveUp, { 0, 1, 5 }, { 0, 1, 2, 3, 5, 4 }, { 0, 1, 4 } },
        { MainToolbarCommand::moveUp, { 3, 4 }, { 0, 1, 3, 4, 2, 5 }, { 2, 3 } },
        { MainToolbarCommand::moveDown, { 4, 5 }, { 0, 1, 2, 3, 4, 5 }, { 4, 5 } },
        { MainToolbarCommand::moveDown, { 3, 5 }, { 0, 1, 2, 4, 3, 5 }, { 4, 5 } },
    };

    for (const auto& c : cases)
    {
        for (const auto& id : managerOrder())
            manager->removeDownload(id);
        ASSERT_TRUE(waitUntil([&] { return managerOrder().isEmpty(); }));
        for (int i = 0; i < 6; ++i)
            addPaused("file" + juce::String(i) + ".bin");
        const auto before = managerOrder();

        auto& main = makeComponent();
        auto& view = main.getActiveList();
        view.refresh();
        juce::StringArray selected;
        for (int row : c.selected)
            selected.add(before[row]);
        view.selectDownloads(selected);

        main.toolbarItemClicked(c.command);

        juce::StringArray expectedOrder;
        for (int row : c.order)
            expectedOrder.add(before[row]);
        EXPECT_EQ(managerOrder(), expectedOrder) << c.command;
        const auto after = view.getSelectedRowIndexes();
        std::vector<int> rows;
        for (int i = 0; i < after.size(); ++i)
            rows.push_back(after[i]);
        EXPECT_EQ(rows, c.selectedAfter) << c.command;
        component.reset();
    }
}

TEST_F(Commands, MovesUnderAQueueFilterKeepTheMovedDownloadsSelected)
{
    QueueInfo queue;
    queue.name = "Other";
    queue.paused = true;
    const int other = manager->addQueue(queue).id;
    juce::StringArray ids;
    for (int i = 0; i < 6; ++i)
        ids.add(addPaused("file" + juce::String(i) + ".bin", i % 2 == 0 ? 1 : other));

    auto& main = makeComponent();
    main.getFooter().getQueueCombo().setSelectedId(other, juce::sendNotificationSync);
    auto& view = main.getActiveList();
    view.refresh();
    ASSERT_EQ(view.getNumShownRows(), 3);
    view.selectDownloads({ ids[5] });

    main.toolbarItemClicked(MainToolbarCommand::moveUp);
    EXPECT_EQ(view.getSelectedIds(), juce::StringArray(ids[5]));
    main.toolbarItemClicked(MainToolbarCommand::moveUp);
    EXPECT_EQ(view.getSelectedIds(), juce::StringArray(ids[5])) << "the next click moves the same download";
    EXPECT_LT(managerOrder().indexOf(ids[5]), managerOrder().indexOf(ids[3]));
}

TEST_F(Commands, DialogsFromTheToolbar)
{
    KEL_REQUIRE_DISPLAY();
    auto& main = makeComponent();
    main.toolbarItemClicked(MainToolbarCommand::settings);
    ASSERT_NE(main.getSettingsDialog(), nullptr);
    EXPECT_EQ(main.getSettingsDialog()->getDialogWindow()->getName(), tr("Header_Settings"));

    main.toolbarItemClicked(MainToolbarCommand::showLog);
    auto* first = main.getLogViewer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getDialogWindow()->getName(), tr("Header_LogViewer"));
    main.toolbarItemClicked(MainToolbarCommand::showLog);
    EXPECT_NE(main.getLogViewer(), nullptr);
    EXPECT_TRUE(main.getLogViewer()->getDialogWindow()->isVisible());

    main.toolbarItemClicked(MainToolbarCommand::addDownload);
    EXPECT_EQ(main.getAddDownloadDialog()->getDialogWindow()->getName(), tr("Header_AddDownload"));
    EXPECT_EQ(dialogs.made, juce::StringArray("settings", "add"));

    // A build without the dialogs opens nothing and says so.
    dialogs.makeNothing = true;
    LogCapture log;
    component.reset();
    auto& bare = makeComponent();
    bare.toolbarItemClicked(MainToolbarCommand::settings);
    EXPECT_EQ(bare.getSettingsDialog(), nullptr);
    EXPECT_TRUE(log.getLines().joinIntoString("\n").contains("not part of this build"));
}

class EngineEvents : public MainWindowFixture
{
protected:
    // A download in the list that the server refused for its empty login.
    DownloadInfo addRefused(const juce::String& fileName)
    {
        auto info = unauthorized(pausedRecord(fileName), "", "");
        manager->addDownload(info);
        return info;
    }
};

TEST_F(EngineEvents, CompletedAndFailedDownloads)
{
    KEL_REQUIRE_DISPLAY();
    Db::getInstance()->setLogin("127.0.0.1", "saved-user", "saved-pass");

    enum Kind
    {
        finished,
        unauthorizedNoLogin,
        unauthorizedSameName,
        unauthorizedOtherLogin,
        notFound,
        diskFull,
        proxyRefused // a 401 from the proxy, not the site: no site login can help
    };
    struct Expect
    {
        int toasts;
        Toasts::Icon icon;
        const char* toastKey;
        bool prompt;
        bool removed;
        bool retried;
    };
    const auto expectFor = [](Kind kind, bool alerts, bool autoClear) -> Expect {
        switch (kind)
        {
            case finished: return { alerts ? 1 : 0, Toasts::Icon::success, "Download_Complete", false, autoClear, false };
            case unauthorizedNoLogin:
            case unauthorizedSameName: return { 0, Toasts::Icon::success, "", alerts, false, false };
            case unauthorizedOtherLogin: return { 0, Toasts::Icon::success, "", false, false, true };
            case notFound:
            case diskFull:
            case proxyRefused:
            default: return { alerts ? 1 : 0, Toasts::Icon::error, "Download_Failed", false, false, false };
        }
    };

    const auto recordFor = [this](Kind kind) {
        auto record = pausedRecord("event.bin");
        switch (kind)
        {
            case unauthorizedNoLogin:
                record.source = "http://nobody.invalid/event.bin";
                return unauthorized(DownloadInfo(record), "", "");
            case unauthorizedSameName: return unauthorized(DownloadInfo(record), "saved-user", "old");
            case unauthorizedOtherLogin: return unauthorized(DownloadInfo(record), "me", "mine");
            case notFound:
                record.error = DownloadInfo::httpError;
                record.httpErrorCode = 404;
                return record;
            case diskFull:
                record.error = DownloadInfo::insufficientDiskSpace;
                return record;
            case proxyRefused:
            {
                auto refused = unauthorized(DownloadInfo(record), "", "");
                refused.failureCause = FailureCause::proxyLoginRefused;
                return refused;
            }
            case finished:
            default: return record;
        }
    };

    for (bool alerts : { true, false })
        for (bool autoClear : { false, true })
            for (Kind kind : { finished, unauthorizedNoLogin, unauthorizedSameName, unauthorizedOtherLogin, notFound, diskFull,
                               proxyRefused })
            {
                setSetting("show_alert_when_download_finishes", alerts ? "1" : "0");
                setSetting("auto_clear_finished_downloads", autoClear ? "1" : "0");
                auto record = recordFor(kind);
                manager->addDownload(record);
                const auto status = statusOf(record, kind == finished ? DownloadStatus::finished : DownloadStatus::failed);
                const auto id = status.info.id;
                const auto what = juce::String("kind ") + juce::String((int) kind) + " alerts " + juce::String((int) alerts)
                                + " clear " + juce::String((int) autoClear);

                toasts.shown.clear();
                dialogs.made.clear();
                auto& main = makeComponent();
                main.onDownloadComplete(status);
                const auto expected = expectFor(kind, alerts, autoClear);

                ASSERT_EQ((int) toasts.shown.size(), expected.toasts) << what;
                if (expected.toasts > 0)
                {
                    EXPECT_EQ(toasts.shown[0].title, tr(expected.toastKey)) << what;
                    EXPECT_EQ(toasts.shown[0].message, "event.bin") << what;
                    EXPECT_EQ(toasts.shown[0].icon, expected.icon) << what;
                }
                EXPECT_EQ(dialogs.made.contains("login " + id), expected.prompt) << what;
                if (expected.prompt)
                {
                    EXPECT_EQ(main.getLoginPrompt()->getDialogWindow()->getName(), tr("Header_AuthRequired"));
                }
                if (expected.removed)
                {
                    EXPECT_TRUE(waitUntilGone(id)) << what;
                }
                else
                {
                    EXPECT_TRUE(managerOrder().contains(id)) << what;
                }
                if (expected.retried)
                {
                    const auto now = manager->findDownloadStatus(id);
                    ASSERT_TRUE(now.has_value()) << what;
                    EXPECT_EQ(now->info.username, "saved-user") << what;
                    EXPECT_EQ(now->info.password, "saved-pass") << what;
                }
                component.reset();
                manager->removeDownload(id);
                ASSERT_TRUE(waitUntilGone(id));
            }
}

TEST_F(EngineEvents, TwoRefusedLoginsGivePromptsInTurn)
{
    KEL_REQUIRE_DISPLAY();
    const auto first = addRefused("one.bin");
    const auto second = addRefused("two.bin");
    const auto gone = addRefused("gone.bin");

    auto& main = makeComponent();
    main.onDownloadComplete(statusOf(first, DownloadStatus::failed));
    main.onDownloadComplete(statusOf(gone, DownloadStatus::failed));
    main.onDownloadComplete(statusOf(second, DownloadStatus::failed));
    main.onDownloadComplete(statusOf(second, DownloadStatus::failed));
    EXPECT_EQ(dialogs.made, juce::StringArray("login " + first.id));
    EXPECT_EQ(main.getNumWaitingLogins(), 2) << "once per download";

    manager->removeDownload(gone.id);
    ASSERT_TRUE(waitUntilGone(gone.id));
    main.timerCallback();
    EXPECT_EQ(dialogs.made.size(), 1) << "the first prompt is still open";

    main.getLoginPrompt()->getDialogWindow()->setVisible(false);
    main.timerCallback();
    EXPECT_EQ(dialogs.made, juce::StringArray(juce::String("login " + first.id), juce::String("login " + second.id)))
        << "a download that left the list is skipped";
    EXPECT_EQ(main.getNumWaitingLogins(), 0);
}

TEST_F(EngineEvents, ALoginSavedWhileAPromptWaitedIsTriedBeforeAskingAgain)
{
    KEL_REQUIRE_DISPLAY();
    const auto first = addRefused("one.bin");
    const auto second = addRefused("two.bin");

    auto& main = makeComponent();
    main.onDownloadComplete(statusOf(first, DownloadStatus::failed));
    main.onDownloadComplete(statusOf(second, DownloadStatus::failed));
    ASSERT_EQ(main.getNumWaitingLogins(), 1);

    // The user saves a login for the host in the first prompt and closes it.
    Db::getInstance()->setLogin("127.0.0.1", "saved-user", "saved-pass");
    main.getLoginPrompt()->getDialogWindow()->setVisible(false);
    main.timerCallback();

    EXPECT_EQ(dialogs.made, juce::StringArray("login " + first.id)) << "no second prompt";
    EXPECT_EQ(main.getNumWaitingLogins(), 0);
    const auto retried = manager->findDownloadStatus(second.id);
    ASSERT_TRUE(retried.has_value());
    EXPECT_EQ(retried->info.username, "saved-user");
    EXPECT_EQ(retried->info.password, "saved-pass");

    // Refused again with that login, it asks.
    main.onDownloadComplete(statusOf(unauthorized(retried->info, "saved-user", "saved-pass"), DownloadStatus::failed));
    EXPECT_EQ(dialogs.made, juce::StringArray(juce::String("login " + first.id), juce::String("login " + second.id)));
}

using UpdateAnswers = MainWindowFixture;

TEST_F(UpdateAnswers, QuestionAndMessageTable)
{
    struct Case
    {
        bool available;
        bool skipped;
        bool manual;
        int questions;
        int messages;
        const char* logged;
    };
    const std::vector<Case> cases {
        { true, false, false, 1, 0, "A new version is available (50)" },
        { true, false, true, 1, 0, "A new version is available (50)" },
        { true, true, false, 0, 0, "User requested to skip this version" },
        { true, true, true, 1, 0, "A new version is available (50)" },
        { false, false, false, 0, 0, "Already using the latest version (49)" },
        { false, false, true, 0, 1, "Already using the latest version (49)" },
    };
    auto& main = makeComponent();
    for (const auto& c : cases)
    {
        setSetting("update_skip_version", c.skipped ? "50" : "0");
        prompts.questions = 0;
        prompts.messages.clear();
        Updater::Info info;
        info.version = c.available ? 50 : 49;
        info.currentVersion = 49;
        info.updateAvailable = c.available;
        LogCapture log;
        main.onNewVersionAvailable(&info, c.manual);
        const auto what = juce::String(c.logged) + " manual " + juce::String((int) c.manual);
        EXPECT_EQ(prompts.questions, c.questions) << what;
        EXPECT_EQ(prompts.messages.size(), c.messages) << what;
        if (c.messages > 0)
        {
            EXPECT_EQ(prompts.messages[0],
                      tr("Update_ConfirmTitle") + "|" + tr("Update_RunningLatest") + "|" + tr("Button_OK"));
        }
        EXPECT_TRUE(log.getLines().contains(c.logged)) << what << ": " << log.getLines().joinIntoString("\n");
    }
}

TEST_F(UpdateAnswers, SkipStoresTheVersionAndAResultDuringTheQuestionIsDropped)
{
    auto& main = makeComponent();
    Updater::Info info;
    info.version = 51;
    info.updateAvailable = true;

    Updater::Info later;
    later.version = 52;
    later.updateAvailable = true;
    LogCapture log;
    prompts.answer = UpdateChoice::skipVersion;
    prompts.duringQuestion = [&] { main.onNewVersionAvailable(&later, true); };
    main.onNewVersionAvailable(&info, false);
    EXPECT_EQ(prompts.questions, 1) << "no second question inside the first";
    EXPECT_EQ(Settings::getString("update_skip_version"), "51");
    EXPECT_TRUE(log.getLines().joinIntoString("\n").contains("dropped"));

    prompts.duringQuestion = {};
    main.onNewVersionAvailable(&later, true);
    EXPECT_EQ(prompts.questions, 2) << "the question is open again afterwards";

    // A skip that cannot be stored says so and keeps the old value.
    {
        DatabaseBlock block;
        info.version = 53;
        EXPECT_NO_THROW(main.onNewVersionAvailable(&info, true));
    }
    EXPECT_EQ(Settings::getString("update_skip_version"), "52");
    ASSERT_EQ(errors.size(), 1);
}

TEST_F(UpdateAnswers, ComponentGoneDuringTheQuestion)
{
    makeComponent();
    Updater::Info info;
    info.version = 60;
    info.updateAvailable = true;
    prompts.answer = UpdateChoice::skipVersion;
    prompts.duringQuestion = [&] { component.reset(); };
    auto* main = component.get();
    main->onNewVersionAvailable(&info, true);
    EXPECT_EQ(component, nullptr);
    EXPECT_EQ(Settings::getString("update_skip_version"), "0") << "nothing is done for a component that went";
}

// The update window runs on the program's own loop: the answer returns at once, and a component
// destroyed meanwhile (the program's shut-down) stops the download instead of waiting for it.
TEST_F(UpdateAnswers, UpdateNowOpensTheUpdateWindowOnTheProgramsLoop)
{
    KEL_REQUIRE_DISPLAY();
    UpdateTestBed bed(home.getFolder().getChildFile("updates"));
    auto withUpdate = services();
    withUpdate.updateEnvironment = bed.environment;

    component = std::make_unique<KelComponent>(withUpdate);
    auto info = bed.info(true);
    prompts.answer = UpdateChoice::updateNow;
    LogCapture log;
    component->onNewVersionAvailable(&info, true);
    const auto downloading = [&] { return log.getLines().joinIntoString("\n").contains("Downloading latest version from"); };
    for (int i = 0; i < 6000 && ! downloading(); ++i)
        pump(5);
    ASSERT_TRUE(downloading());
    component.reset();
    EXPECT_TRUE(log.getLines().contains("Update cancelled")) << log.getLines().joinIntoString("\n");
    EXPECT_TRUE(bed.getOpened().isEmpty());
    EXPECT_EQ(bed.quitRequests, 0);

    component = std::make_unique<KelComponent>(withUpdate);
    info = bed.info(false);
    component->onNewVersionAvailable(&info, true);
    for (int i = 0; i < 6000 && bed.quitRequests == 0; ++i)
        pump(5);
    ASSERT_EQ(bed.getOpened().size(), 1);
    EXPECT_TRUE(BytePattern::fileMatches(bed.getOpened()[0].getFullPathName().toStdString(), UpdateTestBed::installerSize));
    EXPECT_EQ(bed.quitRequests, 1);

    // Closed, so the next check may ask again.
    EXPECT_TRUE(waitUntil([&] {
        const int before = prompts.questions;
        prompts.answer = UpdateChoice::remindMeLater;
        component->onNewVersionAvailable(&info, true);
        return prompts.questions > before;
    }));
}
