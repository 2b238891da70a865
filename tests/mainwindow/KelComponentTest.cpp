#include "MainWindowTestSupport.h"

#include "AddDownloadMessage.h"
#include "DataSizes.h"
#include "DownloadListener.h"
#include "MainToolbarCommand.h"
#include "SettingWrites.h"

namespace
{
using Bounds = juce::Rectangle<int>;

bool isEnabled(KelComponent& component, int commandId)
{
    return component.getToolbar().buttons.at(commandId)->isEnabled();
}
}

using MainComponent = MainWindowFixture;

TEST_F(MainComponent, LayoutInBothModesAndWhenTooLow)
{
    auto& main = makeComponent();
    main.setSize(400, 600);
    EXPECT_EQ(main.getToolbar().getBounds(), Bounds(0, 0, 400, 50));
    EXPECT_EQ(main.getSearchBox().getBounds(), Bounds(5, 60, 390, 32));
    EXPECT_EQ(main.getListView().getBounds(), Bounds(0, 102, 400, 466));
    EXPECT_EQ(main.getFooter().getBounds(), Bounds(0, 568, 400, 32));

    main.setGridMode(true);
    EXPECT_EQ(main.getTableView().getBounds(), Bounds(0, 50, 400, 518));
    EXPECT_EQ(main.getSearchBox().getBounds(), Bounds(5, 60, 390, 32)) << "the search box keeps its place";
    EXPECT_TRUE(main.getTableView().isVisible());
    EXPECT_FALSE(main.getListView().isVisible());

    main.setGridMode(false);
    main.setSize(400, 40);
    EXPECT_EQ(main.getToolbar().getBounds(), Bounds(0, 0, 400, 40));
    EXPECT_EQ(main.getSearchBox().getHeight(), 0);
    EXPECT_EQ(main.getListView().getHeight(), 0);
    EXPECT_EQ(main.getFooter().getHeight(), 0);

    main.getLayoutSettle().flush();
    EXPECT_EQ(Settings::getString("window_width"), "400");
    EXPECT_EQ(Settings::getString("window_height"), "40");
}

TEST_F(MainComponent, ResizeStepsWriteTheSizeOnceTheyHaveStopped)
{
    auto& main = makeComponent();
    main.getLayoutSettle().flush();
    SettingWrites writes;
    for (int step = 1; step <= 20; ++step)
        main.setSize(400 + 5 * step, 600 + step);
    EXPECT_EQ(writes.count("window_width"), 0) << "nothing is written while the steps go on";
    EXPECT_TRUE(main.getLayoutSettle().isWaiting());

    main.getLayoutSettle().flush();
    EXPECT_EQ(writes.count("window_width"), 1);
    EXPECT_EQ(writes.count("window_height"), 1);
    EXPECT_EQ(Settings::getString("window_width"), "500");
    EXPECT_EQ(Settings::getString("window_height"), "620");

    // Closing writes a size still waiting for its settle.
    main.setSize(300, 400);
    component.reset();
    EXPECT_EQ(Settings::getString("window_width"), "300");
    EXPECT_EQ(Settings::getString("window_height"), "400");
}

TEST_F(MainComponent, StartingModeAndSizeFromTheSettings)
{
    struct Case
    {
        const char* gridMode;
        bool table;
    };
    for (const auto& c : { Case { "1", true }, Case { "", false }, Case { "0", false }, Case { "x", false } })
    {
        setSetting("grid_mode", c.gridMode);
        auto& main = makeComponent();
        EXPECT_EQ(main.isGridMode(), c.table) << c.gridMode;
        EXPECT_EQ(&main.getActiveList(), c.table ? static_cast<BaseDownloadList*>(&main.getTableView())
                                                 : static_cast<BaseDownloadList*>(&main.getListView()));
        component.reset();
    }

    // A damaged stored size must not give an invisible window.
    for (const char* stored : { "0", "", "abc", "-5" })
    {
        setSetting("window_width", stored);
        setSetting("window_height", "300");
        auto& main = makeComponent();
        EXPECT_EQ(main.getWidth(), 400) << stored;
        EXPECT_EQ(main.getHeight(), 300) << stored;
        component.reset();
        EXPECT_EQ(Settings::getString("window_width"), "400");
    }
}

TEST_F(MainComponent, ToolbarButtonsFollowTheSelection)
{
    const auto paused = addPaused("paused.bin");
    const auto finished = addFinished("done.bin");
    auto& main = makeComponent();
    main.getActiveList().refresh();

    struct Case
    {
        juce::StringArray selected;
        bool resume, pause, others;
    };
    auto runningInfo = pausedRecord("running.bin");
    runningInfo.paused = false;
    runningInfo.error = DownloadInfo::httpError; // not paused, never started: failed rows count
    runningInfo.httpErrorCode = 500;
    manager->addDownload(runningInfo);
    main.getActiveList().refresh();

    for (const auto& c : { Case { {}, false, false, false }, Case { { finished }, false, false, true },
                           Case { { paused }, true, false, true }, Case { { runningInfo.id }, false, true, true },
                           Case { { paused, runningInfo.id }, true, true, true } })
    {
        main.getActiveList().selectDownloads(c.selected);
        main.timerCallback();
        const auto what = c.selected.joinIntoString(",");
        EXPECT_EQ(isEnabled(main, MainToolbarCommand::resumeDownloads), c.resume) << what;
        EXPECT_EQ(isEnabled(main, MainToolbarCommand::pauseDownloads), c.pause) << what;
        for (int id : { MainToolbarCommand::scheduleDownloads, MainToolbarCommand::moveUp, MainToolbarCommand::moveDown })
            EXPECT_EQ(isEnabled(main, id), c.others) << what << " button " << id;
        for (int id : { MainToolbarCommand::addDownload, MainToolbarCommand::settings, MainToolbarCommand::showLog })
            EXPECT_TRUE(isEnabled(main, id));
    }

    EXPECT_TRUE(isEnabled(main, MainToolbarCommand::gridMode));
    EXPECT_FALSE(isEnabled(main, MainToolbarCommand::listMode));
    main.toolbarItemClicked(MainToolbarCommand::gridMode);
    EXPECT_TRUE(main.isGridMode());
    EXPECT_FALSE(isEnabled(main, MainToolbarCommand::gridMode));
    EXPECT_TRUE(isEnabled(main, MainToolbarCommand::listMode));
    EXPECT_EQ(Settings::getString("grid_mode"), "1");
}

TEST_F(MainComponent, PauseAndResumeActOnTheSelection)
{
    const auto first = addPaused("first.bin");
    const auto second = addPaused("second.bin");
    auto& main = makeComponent();
    main.getActiveList().refresh();
    main.getActiveList().selectDownloads({ first });
    main.toolbarItemClicked(MainToolbarCommand::resumeDownloads);
    EXPECT_FALSE(manager->findDownloadStatus(first)->info.paused);
    EXPECT_TRUE(manager->findDownloadStatus(second)->info.paused);
    main.toolbarItemClicked(MainToolbarCommand::pauseDownloads);
    EXPECT_TRUE(manager->findDownloadStatus(first)->info.paused);
}

TEST_F(MainComponent, SpeedText)
{
    EXPECT_EQ(KelComponent::formatTotalSpeed({}), "");
    DownloadSummary idle;
    DownloadSummary fast;
    fast.status = DownloadStatus::downloading;
    fast.downloadRate = 1024;
    DownloadSummary slow = fast;
    slow.downloadRate = 512;
    EXPECT_EQ(KelComponent::formatTotalSpeed({ idle }), "");
    EXPECT_EQ(KelComponent::formatTotalSpeed({ fast, idle, slow }), DataSizes::formatSize(1536) + "/s");

    addPaused("still.bin");
    auto& main = makeComponent();
    main.timerCallback();
    EXPECT_EQ(main.getFooter().getSpeedLabel().text, "");
}

TEST_F(MainComponent, ClipboardWatchAnnouncesEachNewLinkOnce)
{
    clipboard.setText("https://example.invalid/at-start.zip");
    auto& main = makeComponent();
    main.timerCallback();
    EXPECT_TRUE(toasts.shown.empty()) << "a link there at start-up is old";

    clipboard.setText("https://example.invalid/a.zip");
    main.timerCallback();
    ASSERT_EQ(toasts.shown.size(), 1u);
    EXPECT_EQ(toasts.shown[0].title, tr("Alerts_NewDownload"));
    EXPECT_EQ(toasts.shown[0].message, tr("Alerts_UrlDetected"));
    EXPECT_EQ(toasts.shown[0].icon, Toasts::Icon::success);

    main.timerCallback();
    clipboard.setText("some words");
    main.timerCallback();
    clipboard.setText("https://example.invalid/a.zip");
    main.timerCallback();
    EXPECT_EQ(toasts.shown.size(), 1u) << "the same link after other text is not new";

    clipboard.setText("https://example.invalid/b.zip");
    main.timerCallback();
    EXPECT_EQ(toasts.shown.size(), 2u);

    setSetting("monitor_clipboard_for_links", "0");
    clipboard.setText("https://example.invalid/c.zip");
    main.timerCallback();
    EXPECT_EQ(toasts.shown.size(), 2u);
    setSetting("monitor_clipboard_for_links", "1");
    main.timerCallback();
    EXPECT_EQ(toasts.shown.size(), 3u) << "a link copied while off is announced when switched on";
}

TEST_F(MainComponent, WithWatchingOffTheClipboardIsNotReadAtStart)
{
    setSetting("monitor_clipboard_for_links", "0");
    clipboard.setText("https://example.invalid/before.zip");
    const int readsBefore = clipboard.getNumReads();
    auto& main = makeComponent();
    main.timerCallback();
    EXPECT_EQ(clipboard.getNumReads(), readsBefore) << "the clipboard's owner was asked for its text";

    // Switched on later: what was there before is not news, a link copied afterwards is.
    setSetting("monitor_clipboard_for_links", "1");
    main.timerCallback();
    EXPECT_TRUE(toasts.shown.empty());
    clipboard.setText("https://example.invalid/after.zip");
    main.timerCallback();
    EXPECT_EQ(toasts.shown.size(), 1u);
}

TEST_F(MainComponent, TheClipboardIsReadOnlyAfterACopyAndOneReadAtATime)
{
    auto& main = makeComponent();
    const int readsAtStart = clipboard.getNumReads();
    for (int tick = 0; tick < 8; ++tick)
        main.timerCallback();
    EXPECT_EQ(clipboard.getNumReads(), readsAtStart) << "idle ticks ask the clipboard nothing";

    // An owner that is slow to answer: ticks and copies meanwhile start no second read.
    clipboard.holdAnswers();
    clipboard.setText("https://example.invalid/a.zip");
    main.timerCallback();
    clipboard.setText("https://example.invalid/b.zip");
    main.timerCallback();
    main.timerCallback();
    EXPECT_EQ(clipboard.getNumReads(), readsAtStart + 1);
    EXPECT_TRUE(toasts.shown.empty());

    clipboard.releaseAnswers();
    ASSERT_EQ(toasts.shown.size(), 1u) << "the answer shows the clipboard as it is now";
    main.timerCallback();
    EXPECT_EQ(clipboard.getNumReads(), readsAtStart + 2) << "the copy made during the read is read again";
    EXPECT_EQ(toasts.shown.size(), 1u) << "and it is the link already announced";
}

TEST_F(MainComponent, TheTooltipWindowExistsOnlyWhileTheMouseIsOverTheWindow)
{
    auto& main = makeComponent();
    main.timerCallback();
    EXPECT_EQ(main.getTooltipWindow(), nullptr) << "nothing polls the mouse while it is elsewhere";

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent entering(mouse, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &main.getSearchBox(),
                                    &main.getSearchBox(), juce::Time::getCurrentTime(), {}, juce::Time(), 0, false);
    main.mouseEnter(entering);
    ASSERT_NE(main.getTooltipWindow(), nullptr);
    EXPECT_EQ(main.getTooltipWindow()->getParentComponent(), &main);

    main.timerCallback(); // the mouse is not really over the off-screen component
    EXPECT_EQ(main.getTooltipWindow(), nullptr);
}

TEST_F(MainComponent, TheTicksStopWhileNothingCanChangeAndAChangeStartsThemAgain)
{
    addPaused("paused.bin");
    auto& main = makeComponent();
    auto& view = main.getActiveList();
    pump(100); // the notices of the set-up
    const auto settle = [&] {
        view.timerCallback();
        main.timerCallback();
        return ! view.isTimerRunning() && ! main.isTicking();
    };
    ASSERT_TRUE(settle()) << "paused rows change only with the manager's count";

    // A row added by the manager: its notice starts both ticks, which read it and stop again.
    addPaused("added.bin");
    EXPECT_TRUE(waitUntil([&] { return view.isTimerRunning() && main.isTicking(); }, 20000));
    EXPECT_TRUE(settle());
    EXPECT_EQ(view.getAllRows().size(), 2);

    // A copy starts the main tick, which reads the clipboard.
    clipboard.setText("https://example.invalid/copied.zip");
    EXPECT_TRUE(main.isTicking());
    main.timerCallback();
    EXPECT_EQ(toasts.shown.size(), 1u);
    EXPECT_FALSE(main.isTicking());

    // The mouse over the window: the tick runs until it drops the tooltip window.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent moving(mouse, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &main.getSearchBox(),
                                  &main.getSearchBox(), juce::Time::getCurrentTime(), {}, juce::Time(), 0, false);
    main.mouseMove(moving);
    EXPECT_TRUE(main.isTicking());
    main.timerCallback();
    EXPECT_EQ(main.getTooltipWindow(), nullptr);
    EXPECT_FALSE(main.isTicking());
}

TEST_F(MainComponent, ToastClicksCarryTheirOwnActions)
{
    auto& main = makeComponent();
    clipboard.setText("https://example.invalid/a.zip");
    main.timerCallback();
    main.onDownloadComplete(statusOf(pausedRecord("done.bin"), DownloadStatus::finished));
    ASSERT_EQ(toasts.shown.size(), 2u);

    dialogs.makeNothing = true; // opening windows needs a display; the request is what counts
    toasts.click(1);
    EXPECT_EQ(mainWindowShown, 1);
    EXPECT_TRUE(dialogs.made.isEmpty()) << "a finished download's toast never opens the add dialog";
    toasts.click(0);
    EXPECT_EQ(dialogs.made, juce::StringArray("add"));
    EXPECT_EQ(mainWindowShown, 1);

    component.reset();
    toasts.click(0);
    toasts.click(1);
    EXPECT_EQ(dialogs.made.size(), 1) << "clicks after the component went do nothing";
    EXPECT_EQ(mainWindowShown, 1);
}

// What the intake decides is tested on its own; here, that the component hands it what arrives:
// the listener's requests, the links that wait behind the open dialog (on the tick) and drops.
TEST_F(MainComponent, HandsIncomingLinksToItsIntake)
{
    KEL_REQUIRE_DISPLAY();
    manager->setQueuePaused(1, true); // dropped links must not start
    auto* listener = DownloadListener::getInstance(); // made, not started
    auto withDragText = services();
    withDragText.offeredDropText = [](juce::Component&) { return juce::String("http://a.example/as%2Boffered.bin"); };
    component = std::make_unique<KelComponent>(std::move(withDragText));
    auto& main = *component;
    EXPECT_TRUE(listener->messageListeners.contains(&main.getLinkIntake()));

    main.toolbarItemClicked(MainToolbarCommand::addDownload);
    DownloadRequest request;
    DownloadRequest::Link link;
    link.url = "http://a.example/waits.bin";
    request.links.add(link);
    main.getLinkIntake().handleMessage(AddDownloadMessage(request, AddDownloadMessage::Handling::openDialog));
    main.timerCallback();
    EXPECT_EQ(dialogs.made, juce::StringArray("add")) << "the open dialog keeps the user's input";
    main.getAddDownloadDialog()->getDialogWindow()->setVisible(false);
    main.timerCallback();
    EXPECT_EQ(dialogs.made, juce::StringArray("add", "add http://a.example/waits.bin"));

    EXPECT_TRUE(main.isInterestedInTextDrag("anything"));
    main.textDropped("http://a.example/dropped.bin", 0, 0);
    EXPECT_FALSE(main.isInterestedInFileDrag({ "/home/user/file.txt" }));
    main.filesDropped({ "http://a.example/as+decoded.bin" }, 0, 0);
    juce::StringArray sources;
    for (const auto& id : managerOrder())
        sources.add(manager->findDownloadStatus(id)->info.source);
    EXPECT_EQ(sources, juce::StringArray("http://a.example/dropped.bin", "http://a.example/as%2Boffered.bin"));

    component.reset();
    EXPECT_TRUE(listener->messageListeners.isEmpty());
    DownloadListener::deleteInstance();
}

TEST_F(MainComponent, SearchAndQueueFilterBothViews)
{
    auto& main = makeComponent();
    main.getSearchBox().setText("needle", true);
    pump();
    EXPECT_EQ(main.getListView().searchText, "needle");
    EXPECT_EQ(main.getTableView().searchText, "needle");

    main.getFooter().getQueueCombo().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(main.getListView().queueFilter, 1);
    EXPECT_EQ(main.getTableView().queueFilter, 1);
}

TEST_F(MainComponent, PlaceholderOnlyWhileEmptyAndUnfocused)
{
    auto& main = makeComponent();
    auto& box = main.getSearchBox();
    EXPECT_EQ(box.placeholderText, tr("Search_Downloads"));
    EXPECT_TRUE(box.isShowingPlaceholder());
    box.focusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_FALSE(box.isShowingPlaceholder());
    box.focusLost(juce::Component::focusChangedByMouseClick);
    box.setText("x", false);
    EXPECT_FALSE(box.isShowingPlaceholder());
    box.setText("", false);
    EXPECT_TRUE(box.isShowingPlaceholder());
    EXPECT_TRUE(box.getFont().isBold());
}

TEST_F(MainComponent, TextsAreTranslated)
{
    auto& main = makeComponent();
    const std::map<int, const char*> tooltips { { 1, "Toolbar_AddDownload" }, { 3, "Toolbar_ResumeDownloads" },
                                                { 4, "Toolbar_PauseDownloads" }, { 8, "Toolbar_ScheduleDownloads" },
                                                { 10, "Toolbar_MoveUp" }, { 11, "Toolbar_MoveDown" },
                                                { 7, "Toolbar_Settings" }, { 9, "Toolbar_ShowLog" },
                                                { 12, "Toolbar_Grid" }, { 13, "Toolbar_List" } };
    for (const auto& [id, key] : tooltips)
        EXPECT_EQ(main.getToolbar().buttons.at(id)->getTooltip(), tr(key)) << key;
    const std::map<int, const char*> footerTooltips { { 1, "Toolbar_ResumeQueue" }, { 2, "Toolbar_PauseQueue" },
                                                      { 3, "Toolbar_QueueSettings" } };
    for (const auto& [id, key] : footerTooltips)
        EXPECT_EQ(main.getFooter().getToolbar().buttons.at(id)->getTooltip(), tr(key)) << key;
    EXPECT_EQ(main.getFooter().getQueueCombo().getItemText(0), tr("Queue_All"));
}

TEST_F(MainComponent, MainToolbarRightGroupAt400)
{
    auto& main = makeComponent();
    main.setSize(400, 600);
    const std::map<int, int> rightX { { MainToolbarCommand::settings, 372 },
                                      { MainToolbarCommand::showLog, 339 },
                                      { MainToolbarCommand::gridMode, 306 },
                                      { MainToolbarCommand::listMode, 273 } };
    for (const auto& [id, x] : rightX)
        EXPECT_EQ(main.getToolbar().buttons.at(id)->getBounds(), Bounds(x, 15, 18, 18)) << id;
    EXPECT_EQ(main.getToolbar().buttons.at(MainToolbarCommand::addDownload)->getBounds(), Bounds(10, 15, 18, 18));
}

TEST_F(MainComponent, LayoutWritesThatFailAreLoggedNotThrown)
{
    auto& main = makeComponent();
    main.setSize(400, 600);
    LogCapture log;
    {
        DatabaseBlock block;
        EXPECT_NO_THROW(main.setSize(500, 600));
        EXPECT_NO_THROW(main.setSize(510, 600));
        EXPECT_NO_THROW(main.setGridMode(true));
    }
    EXPECT_EQ(main.getTableView().getWidth(), 510);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(log.getLines().joinIntoString("\n").indexOf("window_width"), log.getLines().joinIntoString("\n").lastIndexOf("window_width"))
        << "one line for a run of failures";
    EXPECT_TRUE(log.getLines().joinIntoString("\n").contains("could not be stored"));
}
