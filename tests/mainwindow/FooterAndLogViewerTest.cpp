#include "MainWindowTestSupport.h"

#include "AddDownloadMessage.h"
#include "FooterToolbarCommand.h"
#include "MainToolbarCommand.h"

#include <thread>

namespace
{
using Bounds = juce::Rectangle<int>;

juce::StringArray comboItems(juce::ComboBox& combo)
{
    juce::StringArray items;
    for (int i = 0; i < combo.getNumItems(); ++i)
        items.add(juce::String(combo.getItemId(i)) + ":" + combo.getItemText(i));
    return items;
}

class RecordingQueueListener : public FooterComponent::QueueSelectorListener
{
public:
    void selectedQueueChanged(int queueId) override { chosen.push_back(queueId); }
    std::vector<int> chosen;
};
}

class Footer : public MainWindowFixture
{
protected:
    int addQueue(const juce::String& name, bool paused = false)
    {
        QueueInfo queue;
        queue.name = name;
        queue.paused = paused;
        return manager->addQueue(queue).id;
    }

    bool isEnabled(FooterComponent& footer, int id) { return footer.getToolbar().buttons.at(id)->isEnabled(); }

    std::vector<bool> pausedFlags()
    {
        std::vector<bool> flags;
        for (const auto& queue : manager->getQueues())
            flags.push_back(queue.paused);
        return flags;
    }
};

TEST_F(Footer, LayoutItemsAndTheChosenQueue)
{
    const int films = addQueue("Films");
    FooterComponent footer(*manager, dialogs);
    RecordingQueueListener listener;
    footer.addQueueSelectorListener(&listener);
    footer.setSize(400, 32);
    EXPECT_EQ(footer.getQueueCombo().getBounds(), Bounds(0, 5, 175, 27));
    EXPECT_EQ(footer.getToolbar().getBounds(), Bounds(175, 5, 145, 27));
    EXPECT_EQ(footer.getSpeedLabel().getBounds(), Bounds(320, 5, 80, 27));
    EXPECT_EQ(footer.getSpeedLabel().justification, juce::Justification(juce::Justification::right));
    EXPECT_TRUE(footer.getSpeedLabel().font.isBold());

    EXPECT_EQ(comboItems(footer.getQueueCombo()),
              juce::StringArray("-1:" + tr("Queue_All"), "1:" + tr("Queue_MainQueueName"), juce::String(films) + ":Films"));
    pump();
    EXPECT_EQ(listener.chosen, std::vector<int>({ -1 }));

    footer.getQueueCombo().setSelectedId(films, juce::sendNotificationSync);
    auto renamed = *manager->getQueue(films);
    renamed.name = "Movies";
    manager->updateQueue(renamed);
    footer.onQueuesUpdated();
    pump();
    EXPECT_EQ(footer.getQueueCombo().getSelectedId(), films);
    EXPECT_EQ(footer.getQueueCombo().getText(), "Movies");
    EXPECT_EQ(listener.chosen.back(), films) << "told again even though the choice stayed";

    ASSERT_TRUE(manager->deleteQueue(films));
    footer.onQueuesUpdated();
    pump();
    EXPECT_EQ(footer.getQueueCombo().getSelectedId(), -1);
    EXPECT_EQ(listener.chosen.back(), -1);
}

TEST_F(Footer, ButtonsAndQueueCommands)
{
    const int second = addQueue("Second", true);
    FooterComponent footer(*manager, dialogs);
    footer.updateToolbarButtons();
    EXPECT_TRUE(isEnabled(footer, FooterToolbarCommand::resumeQueue));
    EXPECT_TRUE(isEnabled(footer, FooterToolbarCommand::pauseQueue));
    EXPECT_TRUE(isEnabled(footer, FooterToolbarCommand::queueSettings));

    footer.toolbarItemClicked(FooterToolbarCommand::pauseQueue);
    EXPECT_EQ(pausedFlags(), std::vector<bool>({ true, true }));
    EXPECT_FALSE(isEnabled(footer, FooterToolbarCommand::pauseQueue));
    EXPECT_TRUE(isEnabled(footer, FooterToolbarCommand::resumeQueue));

    footer.getQueueCombo().setSelectedId(1, juce::sendNotificationSync);
    footer.toolbarItemClicked(FooterToolbarCommand::resumeQueue);
    EXPECT_EQ(pausedFlags(), std::vector<bool>({ false, true }));
    EXPECT_FALSE(isEnabled(footer, FooterToolbarCommand::resumeQueue));
    EXPECT_TRUE(isEnabled(footer, FooterToolbarCommand::pauseQueue));

    footer.getQueueCombo().setSelectedId(second, juce::sendNotificationSync);
    EXPECT_TRUE(isEnabled(footer, FooterToolbarCommand::resumeQueue));
    EXPECT_FALSE(isEnabled(footer, FooterToolbarCommand::pauseQueue));
}

TEST_F(Footer, PauseThatCannotBeStoredShowsTheErrorAndChangesNothing)
{
    addQueue("Second");
    FooterComponent footer(*manager, dialogs);
    {
        DatabaseBlock block;
        EXPECT_NO_THROW(footer.toolbarItemClicked(FooterToolbarCommand::pauseQueue));
    }
    EXPECT_EQ(pausedFlags(), std::vector<bool>({ false, false }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(isEnabled(footer, FooterToolbarCommand::pauseQueue));
}

TEST_F(Footer, QueueSettingsAsksTheFactory)
{
    KEL_REQUIRE_DISPLAY();
    FooterComponent footer(*manager, dialogs);
    footer.toolbarItemClicked(FooterToolbarCommand::queueSettings);
    EXPECT_EQ(dialogs.made, juce::StringArray("queues"));
    ASSERT_NE(footer.getQueueDialog(), nullptr);
    EXPECT_EQ(footer.getQueueDialog()->getDialogWindow()->getName(), tr("Header_QueueSettings"));
}

using LogViewerTest = MainWindowFixture;

TEST_F(LogViewerTest, ShowsFollowsClearsAndCopies)
{
    for (int i = 0; i < 40; ++i)
        logger.logMessage("line " + juce::String(i));

    LogViewer viewer(&logger);
    viewer.setSize(600, 350);
    EXPECT_EQ(viewer.getCloseButton().getBounds(), Bounds(0, 320, 100, 30));
    EXPECT_EQ(viewer.getClearButton().getBounds(), Bounds(500, 320, 100, 30));
    EXPECT_EQ(viewer.getCopyButton().getBounds(), Bounds(345, 320, 150, 30));
    EXPECT_EQ(viewer.getList().getBounds(), Bounds(0, 0, 600, 315));
    EXPECT_EQ(viewer.getClearButton().getButtonText(), tr("LogWindow_Clear"));
    EXPECT_EQ(viewer.getCopyButton().getButtonText(), tr("LogWindow_CopyClipboard"));
    EXPECT_EQ(viewer.getCloseButton().getButtonText(), tr("Button_Close"));

    auto& list = viewer.getList();
    EXPECT_EQ(list.getNumRows(), 40);
    auto* viewport = list.getViewport();
    EXPECT_EQ(viewport->getViewPositionY() + viewport->getViewHeight(), viewport->getViewedComponent()->getHeight())
        << "scrolled to the newest line";

    std::thread([this] { logger.logMessage("from another thread"); }).join();
    pump(1);
    pump(1);
    EXPECT_EQ(list.getNumRows(), 41);
    EXPECT_EQ(viewport->getViewPositionY() + viewport->getViewHeight(), viewport->getViewedComponent()->getHeight());

    viewer.getClearButton().triggerClick();
    pump();
    EXPECT_EQ(list.getNumRows(), 0);
    logger.logMessage("after clear");
    EXPECT_EQ(list.getNumRows(), 1);
}

TEST_F(LogViewerTest, CopyGoesThroughTheLoggersClipboard)
{
    juce::StringArray copies;
    KelLogger capturing([&](const juce::String& text) { copies.add(text); });
    capturing.logMessage("one");
    capturing.logMessage("two");
    LogViewer viewer(&capturing);
    viewer.getCopyButton().triggerClick();
    pump();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0], capturing.getMessageAtIndex(0) + "\n" + capturing.getMessageAtIndex(1));
}

TEST_F(LogViewerTest, WithoutLoggerShowsNothing)
{
    LogViewer viewer(nullptr);
    EXPECT_EQ(viewer.getList().getNumRows(), 0);
    viewer.getClearButton().triggerClick();
    viewer.getCopyButton().triggerClick();
    pump();
}

TEST_F(LogViewerTest, DeletedWithRefreshesPendingIsNotTouched)
{
    auto viewer = std::make_unique<LogViewer>(&logger);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 50; ++i)
                logger.logMessage("burst");
        });
    for (auto& thread : threads)
        thread.join();
    viewer.reset(); // refreshes still pending
    pump(50);
    logger.logMessage("after the viewer went");
    pump(20);
}

TEST_F(LogViewerTest, HiddenViewerKeepsFollowing)
{
    KEL_REQUIRE_DISPLAY();
    LogViewer viewer(&logger);
    viewer.openDialogWindow("log");
    viewer.getCloseButton().triggerClick();
    pump();
    EXPECT_FALSE(viewer.getDialogWindow()->isVisible());
    std::thread([this] { logger.logMessage("while hidden"); }).join();
    pump(1);
    pump(1);
    EXPECT_EQ(viewer.getList().getNumRows(), 1);
}

using Lifetimes = MainWindowFixture;

TEST_F(Lifetimes, NothingReachesAComponentThatWent)
{
    KEL_REQUIRE_DISPLAY(); // the log viewer opens its window
    auto& main = makeComponent();
    DownloadRequest request;
    DownloadRequest::Link link;
    link.url = "http://a.example/f.bin";
    request.links.add(link);
    main.getLinkIntake().postMessage(new AddDownloadMessage(request, AddDownloadMessage::Handling::openDialog));

    clipboard.setText("https://example.invalid/z.zip");
    main.timerCallback();
    ASSERT_EQ(toasts.shown.size(), 1u);

    main.toolbarItemClicked(MainToolbarCommand::showLog);
    std::thread([this] { logger.logMessage("a refresh is pending"); }).join();

    component.reset();
    pump(50);
    toasts.click(0);
    EXPECT_TRUE(dialogs.made.isEmpty()) << dialogs.made.joinIntoString(",");
}
