#include "ErrorNotice.h"
#include "MainWindowTestSupport.h"
#include "ViewRows.h"
#include "ViewTestFixture.h"

#include "DownloadList.h"
#include "DownloadMenuCommand.h"
#include "DownloadSettings.h"
#include "DownloadTable.h"
#include "LogCapture.h"
#include "ScheduleSettings.h"
#include "Scheduler.h"
#include "Settings.h"

namespace
{
using Kind = DownloadMenu::Item::Kind;

// The menu's outline: command ids, 0 for a separator, -1 for a sub-menu.
std::vector<int> outline(const std::vector<DownloadMenu::Item>& items)
{
    std::vector<int> ids;
    for (const auto& item : items)
        ids.push_back(item.kind == Kind::separator ? 0 : item.kind == Kind::subMenu ? -1 : item.id);
    return ids;
}

const DownloadMenu::Item* findItem(const std::vector<DownloadMenu::Item>& items, int id)
{
    for (const auto& item : items)
    {
        if (item.kind == Kind::command && item.id == id)
            return &item;
        if (const auto* inner = findItem(item.subItems, id))
            return inner;
    }
    return nullptr;
}

std::vector<int> tickedIds(const std::vector<DownloadMenu::Item>& items)
{
    std::vector<int> ticked;
    for (const auto& item : items)
    {
        if (item.kind == Kind::command && item.ticked)
            ticked.push_back(item.id);
        const auto inner = tickedIds(item.subItems);
        ticked.insert(ticked.end(), inner.begin(), inner.end());
    }
    return ticked;
}

QueueInfo queue(int id, const juce::String& name)
{
    QueueInfo info;
    info.id = id;
    info.name = name;
    return info;
}

DownloadMenu::Selection selectionOf(juce::Array<DownloadSummary> rows, SelectedStatus status)
{
    DownloadMenu::Selection selection;
    selection.rows = rows;
    for (const auto& row : rows)
        selection.ids.add(row.id);
    status.count = rows.size();
    selection.status = status;
    selection.queues = { queue(1, "<main>"), queue(2, "Night") };
    return selection;
}

constexpr int sep = 0;
constexpr int sub = -1;
const int speedBase = DownloadMenuCommand::speedLimitBase;
const int queueBase = DownloadMenuCommand::moveToQueueBase;
}

class DownloadMenuTest : public ViewTestFixture
{
};

TEST_F(DownloadMenuTest, ContentsFollowTheSelection)
{
    auto failed = viewRow("f", "/dl/f.zip", 2, DownloadStatus::failed, false);
    auto finished = viewRow("d", "/dl/d.zip", 1, DownloadStatus::finished, false);
    const std::vector<int> singleTail { sep, 6, 7, sep, sub, sub, sep, 18, 9, sep, 10, 11, 12, 13, sep, 5 };

    struct Case
    {
        const char* name;
        DownloadMenu::Selection selection;
        std::vector<int> head;
        std::vector<int> tail;
    };
    const Case cases[] = {
        { "single failed", selectionOf({ failed }, { false, true, true, 0 }), { 17, sep, 1, 3, 4, sep, 15, 14 },
          singleTail },
        { "single finished", selectionOf({ finished }, {}), { 3, 4, sep, 15, 14 }, singleTail },
        { "several", selectionOf({ failed, finished }, { false, true, true, 0 }), { 17, sep, 1, 3, 4, sep, 15, 14 },
          { sep, sub, sep, 18, 9 } },
        { "none", selectionOf({}, {}), { 3, 4, sep, 15, 14 }, { sep, sub, sep, 18, 9 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto expected = c.head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(outline(DownloadMenu::build(c.selection)), expected);
    }
}

TEST_F(DownloadMenuTest, MissingFileDisablesExecuteAndOpenLocation)
{
    auto selection = selectionOf({ viewRow("a", "/dl/a.zip") }, { true, false, false, 0 });
    for (const bool exists : { false, true })
    {
        selection.destinationExists = exists;
        const auto items = DownloadMenu::build(selection);
        ASSERT_NE(findItem(items, DownloadMenuCommand::executeFile), nullptr);
        EXPECT_EQ(findItem(items, DownloadMenuCommand::executeFile)->enabled, exists);
        EXPECT_EQ(findItem(items, DownloadMenuCommand::openLocation)->enabled, exists);
    }
}

TEST_F(DownloadMenuTest, TicksForQueueSpeedAndSchedule)
{
    struct Case
    {
        int queueId;
        int limit;
        juce::String schedule;
        std::vector<int> ticked;
    };
    const auto enabledSchedule = juce::String("1,1,1,1,1,1,1,1,100,200");
    const Case cases[] = {
        { 2, -1, {}, { queueBase + 2, speedBase } },
        { 1, 131072, {}, { queueBase + 1, speedBase + 131072 } },
        { 1, 33554432, {}, { queueBase + 1, speedBase + 33554432 } },
        { 2, 100000, {}, { queueBase + 2 } }, // an odd limit ticks no speed
        { 7, 0, enabledSchedule, { DownloadMenuCommand::schedule } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        auto row = viewRow("a", "/dl/a.zip", c.queueId);
        row.maxDownloadRate = c.limit;
        row.schedule = c.schedule;
        auto ticked = tickedIds(DownloadMenu::build(selectionOf({ row }, { true, false, false, 0 })));
        std::sort(ticked.begin(), ticked.end());
        auto expected = c.ticked;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ticked, expected);
    }

    // The speed choices, named like every other rate.
    const auto items = DownloadMenu::build(selectionOf({ viewRow("a", "/a") }, { true, false, false, 0 }));
    EXPECT_EQ(findItem(items, speedBase)->text, tr("Settings_NoLimit"));
    EXPECT_EQ(findItem(items, speedBase + 1048576)->text, "1 MB/s");
    EXPECT_EQ(DownloadMenu::getSpeedChoices().size(), 9);
    EXPECT_EQ(findItem(items, queueBase + 1)->text, tr("Queue_MainQueueName"));
}

TEST_F(DownloadMenuTest, QueuesWhoseIdsDoNotFitTheRangeAreLeftOutAndLogged)
{
    LogCapture log;
    auto selection = selectionOf({ viewRow("a", "/a"), viewRow("b", "/b") }, {});
    selection.queues = { queue(1, "<main>"), queue(99999999, "last"), queue(100000000, "big"),
                         queue(600000000, "huge") };
    const auto items = DownloadMenu::build(selection);
    const auto* queues = &items[items.size() - 4];
    ASSERT_EQ(queues->kind, Kind::subMenu);
    EXPECT_EQ(outline(queues->subItems), (std::vector<int> { queueBase + 1, queueBase + 99999999 }));
    EXPECT_TRUE(log.getLines().joinIntoString("\n").contains("100000000"));
    EXPECT_TRUE(log.getLines().joinIntoString("\n").contains("600000000"));
}

//==================================================================================================
// Commands against the manager

namespace
{
class DownloadMenuCommandsTest : public ViewTestFixture
{
protected:
    void SetUp() override
    {
        ViewTestFixture::SetUp();
        table = std::make_unique<DownloadTable>(*manager);
        table->setPathChooser(chooser);
        table->setBounds(0, 0, 600, 400);
        table->setVisible(true);
    }

    void TearDown() override
    {
        table.reset();
        ViewTestFixture::TearDown();
    }

    DownloadMenu::Selection select(const juce::StringArray& ids)
    {
        table->refresh();
        table->selectDownloads(ids);
        return table->takeMenuSelection();
    }

    std::optional<DownloadSummary> summary(const juce::String& id)
    {
        for (const auto& row : manager->getDownloadSummaries())
            if (row.id == id)
                return row;
        return std::nullopt;
    }

    std::unique_ptr<DownloadTable> table;
};

// Everything a command could change of a download.
juce::String fingerprint(const DownloadSummary& row)
{
    return row.id + "|" + row.destination + "|" + juce::String(row.queueId) + "|" + juce::String(row.status) + "|"
         + juce::String(row.bytesDone) + "|" + juce::String((int) row.paused) + "|" + juce::String(row.error) + "|"
         + juce::String(row.maxDownloadRate) + "|" + row.schedule;
}
}

TEST_F(DownloadMenuCommandsTest, PauseResumeRetryQueueAndSpeed)
{
    const auto a = addPaused("a.bin");
    const auto failed = addFailed("f.bin", true);
    QueueInfo night;
    night.name = "night";
    const int nightId = manager->addQueue(night).id;

    table->runMenuCommand(DownloadMenuCommand::speedLimitBase + 262144, select({ a }));
    EXPECT_EQ(summary(a)->maxDownloadRate, 262144);
    table->runMenuCommand(DownloadMenuCommand::speedLimitBase, select({ a }));
    EXPECT_EQ(summary(a)->maxDownloadRate, -1);

    table->runMenuCommand(*DownloadMenu::getQueueItemId(nightId), select({ a, failed }));
    EXPECT_EQ(summary(a)->queueId, nightId);
    EXPECT_EQ(summary(failed)->queueId, nightId);
    table->runMenuCommand(DownloadMenuCommand::moveToQueueBase, select({ a }));
    EXPECT_EQ(summary(a)->queueId, 1);

    table->runMenuCommand(DownloadMenuCommand::retryDownload, select({ failed }));
    EXPECT_EQ(summary(failed)->error, DownloadInfo::noError);

    table->runMenuCommand(DownloadMenuCommand::pauseDownload, select({ a }));
    EXPECT_TRUE(summary(a)->paused);
    table->runMenuCommand(DownloadMenuCommand::resumeDownload, select({ a, failed }));
    EXPECT_FALSE(summary(a)->paused);
}

TEST_F(DownloadMenuCommandsTest, ExecuteAndOpenLocationGoThroughTheOpener)
{
    const auto file = downloadsFolder().getChildFile("done.bin");
    ASSERT_TRUE(file.replaceWithText("x"));
    const auto done = addFinished("done.bin");
    table->runMenuCommand(DownloadMenuCommand::executeFile, select({ done }));
    table->runMenuCommand(DownloadMenuCommand::openLocation, select({ done }));
    EXPECT_EQ(opener.getOpened(), juce::Array<juce::File> { file });
    EXPECT_EQ(opener.getRevealed(), juce::Array<juce::File> { file });
}

TEST_F(DownloadMenuCommandsTest, RemoveCompletedAndRemoveAllIgnoreFiltersAndRepeats)
{
    const auto a = addPaused("a.bin");
    const auto done = addFinished("done.bin");
    const auto b = addPaused("b.bin", 1);

    table->searchText = "a.bin";
    auto selection = select({ a });
    table->runMenuCommand(DownloadMenuCommand::removeCompleted, selection);
    table->runMenuCommand(DownloadMenuCommand::removeCompleted, selection);
    ASSERT_TRUE(waitUntilGone(done));
    EXPECT_EQ(managerOrder(), (juce::StringArray { a, b }));

    table->runMenuCommand(DownloadMenuCommand::removeAll, selection);
    table->runMenuCommand(DownloadMenuCommand::removeAll, selection);
    ASSERT_TRUE(waitUntil([this] { return managerOrder().isEmpty(); }));
}

// Moves end on the manager's mover thread; a loaded machine may take a while to get there.
constexpr int moveMilliseconds = 20000;

TEST_F(DownloadMenuCommandsTest, MoveAsksForAFileOrAFolderWithoutOverwriteWarning)
{
    const auto one = downloadsFolder().getChildFile("one.bin");
    const auto two = downloadsFolder().getChildFile("two.bin");
    ASSERT_TRUE(one.replaceWithText("1") && two.replaceWithText("2"));
    const auto idOne = addFinished("one.bin");
    const auto idTwo = addFinished("two.bin");
    const auto target = home.getFolder().getChildFile("elsewhere");
    ASSERT_TRUE(target.createDirectory());

    chooser.queueAnswer(target.getChildFile("renamed.bin"));
    table->runMenuCommand(DownloadMenuCommand::move, select({ idOne }));
    ASSERT_EQ(chooser.getRequests().size(), 1u);
    EXPECT_EQ(chooser.getRequests()[0].kind, FakePathChooser::Request::Kind::fileToSave);
    EXPECT_EQ(chooser.getRequests()[0].title, "Move Download");
    EXPECT_EQ(chooser.getRequests()[0].start, one);
    EXPECT_FALSE(chooser.getRequests()[0].warnIfExists);
    // The file moves on the manager's mover thread; the record follows once it is there.
    EXPECT_TRUE(waitUntil([&] { return summary(idOne)->destination == target.getChildFile("renamed.bin").getFullPathName(); },
                          moveMilliseconds));
    EXPECT_TRUE(target.getChildFile("renamed.bin").existsAsFile());

    chooser.queueAnswer(std::nullopt);
    table->runMenuCommand(DownloadMenuCommand::move, select({ idOne, idTwo }));
    ASSERT_EQ(chooser.getRequests().size(), 2u);
    EXPECT_EQ(chooser.getRequests()[1].kind, FakePathChooser::Request::Kind::folder);
    EXPECT_EQ(chooser.getRequests()[1].title, "Move Downloads");
    EXPECT_EQ(summary(idTwo)->destination, two.getFullPathName());

    chooser.queueAnswer(downloadsFolder());
    table->runMenuCommand(DownloadMenuCommand::move, select({ idOne, idTwo }));
    EXPECT_TRUE(waitUntil([&] { return summary(idOne)->destination == downloadsFolder().getChildFile("renamed.bin").getFullPathName(); },
                          moveMilliseconds));
    EXPECT_EQ(summary(idTwo)->destination, two.getFullPathName());
}

TEST_F(DownloadMenuCommandsTest, AMoveThatFailsKeepsTheFileAndSaysWhy)
{
    juce::StringArray shown;
    ErrorNotice::setPresenter([&shown](const juce::String& message) {
        shown.add(message);
        ErrorNotice::alertClosed();
    });
    const auto file = downloadsFolder().getChildFile("kept.bin");
    ASSERT_TRUE(file.replaceWithText("kept"));
    const auto id = addFinished("kept.bin");

    chooser.queueAnswer(home.getFolder().getChildFile("no such folder").getChildFile("kept.bin"));
    table->runMenuCommand(DownloadMenuCommand::move, select({ id }));
    EXPECT_TRUE(waitUntil([&] { return ! shown.isEmpty(); }, moveMilliseconds));
    ErrorNotice::setPresenter({});

    ASSERT_EQ(shown.size(), 1);
    const auto expected = Languages::getInstance()->_get("Error_FileNotMoved").upToFirstOccurrenceOf("{0}", false, false);
    EXPECT_TRUE(shown[0].startsWith(expected)) << shown[0];
    EXPECT_TRUE(shown[0].contains("kept.bin")) << shown[0];
    EXPECT_EQ(summary(id)->destination, file.getFullPathName());
    EXPECT_EQ(file.loadFileAsString(), "kept");
}

TEST_F(DownloadMenuCommandsTest, EveryCommandOnADownloadRemovedWhileTheMenuWasOpenTouchesNothing)
{
    const auto keep = addPaused("keep.bin");
    const auto other = addFailed("other.bin");
    const auto gone = addFailed("gone.bin");
    const auto selection = select({ gone });
    const auto menuIds = [&] {
        std::vector<int> ids;
        std::function<void(const std::vector<DownloadMenu::Item>&)> collect = [&](const auto& items) {
            for (const auto& item : items)
            {
                if (item.kind == Kind::command)
                    ids.push_back(item.id);
                collect(item.subItems);
            }
        };
        collect(DownloadMenu::build(selection));
        return ids;
    }();
    ASSERT_GT(menuIds.size(), 20u);

    manager->removeDownload(gone);
    ASSERT_TRUE(waitUntilGone(gone));
    juce::StringArray before;
    for (const auto& row : manager->getDownloadSummaries())
        before.add(fingerprint(row));

    LogCapture log;
    for (const int id : menuIds)
        if (id != DownloadMenuCommand::removeAll && id != DownloadMenuCommand::removeCompleted)
            table->runMenuCommand(id, selection);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    juce::StringArray after;
    for (const auto& row : manager->getDownloadSummaries())
        after.add(fingerprint(row));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(opener.getOpened().isEmpty() && opener.getRevealed().isEmpty());
    EXPECT_TRUE(chooser.getRequests().size() <= 1u);
    EXPECT_TRUE(log.getLines().joinIntoString("\n").contains("no longer")) << log.getLines().joinIntoString("\n");
    EXPECT_EQ(table->getPropertiesWindow(), nullptr) << "properties of a gone download open nothing";
    juce::ignoreUnused(keep, other);
}

TEST_F(DownloadMenuCommandsTest, PropertiesOpensOneDialogOfTheDownloadAsItIsNow)
{
    const auto a = addPaused("a.bin");
    const auto b = addPaused("b.bin");
    const auto selection = select({ a });
    manager->setDownloadSpeedLimit(a, 262144); // changed after the menu opened

    table->runMenuCommand(DownloadMenuCommand::properties, selection);
    auto* first = table->getPropertiesWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getDialogWindow(), nullptr);
    EXPECT_EQ(first->getDialogWindow()->getName(), tr("Menu_Properties"));
    EXPECT_EQ(first->findValue(DownloadSettingsField::maxDownloadRate)->getStringValue(), "262144");

    // A second opening replaces the first dialog and its window.
    table->runMenuCommand(DownloadMenuCommand::properties, select({ b }));
    ASSERT_NE(table->getPropertiesWindow(), nullptr);
    EXPECT_EQ(table->getPropertiesWindow()->findValue(DownloadSettingsField::maxDownloadRate)->getStringValue(), "-1");
    int propertiesWindows = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (juce::TopLevelWindow::getTopLevelWindow(i)->getName() == tr("Menu_Properties"))
            ++propertiesWindows;
    EXPECT_EQ(propertiesWindows, 1);
}

TEST_F(DownloadMenuCommandsTest, ScheduleOpensOneScheduleDialogForTheDownloadsSelectedWhenTheMenuOpened)
{
    const auto a = addPaused("a.bin");
    const auto b = addPaused("b.bin");
    const auto selection = select({ a, b });
    table->selectDownloads({ b });

    table->runMenuCommand(DownloadMenuCommand::schedule, selection);
    auto* first = table->getScheduleWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getDialogWindow(), nullptr);
    EXPECT_EQ(first->getDialogWindow()->getName(), tr("Misc_ScheduleDownloads"));
    EXPECT_EQ(first->downloadIds, (juce::StringArray { a, b }));
    const auto preset = Scheduler::getDefault(true, Settings::getString("default_schedule"));
    EXPECT_EQ(first->findValue(ScheduleSettingsField::schedule)->getStringValue(), preset);

    // A second opening replaces the first dialog and its window.
    table->runMenuCommand(DownloadMenuCommand::schedule, select({ a }));
    auto* second = table->getScheduleWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->downloadIds, (juce::StringArray { a }));
    int scheduleWindows = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (juce::TopLevelWindow::getTopLevelWindow(i)->getName() == tr("Misc_ScheduleDownloads"))
            ++scheduleWindows;
    EXPECT_EQ(scheduleWindows, 1);

    second->onDialogButtonClicked(ScheduleSettingsButton::ok);
    EXPECT_EQ(summary(a)->schedule, preset);
    EXPECT_EQ(summary(b)->schedule, "");
}

namespace
{
juce::MouseEvent clickOn(juce::Component& component, juce::ModifierKeys::Flags button)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position(20.0f, 10.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(button),
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, 1, false);
}
}

TEST_F(DownloadMenuCommandsTest, ARightClickOnARowOpensTheMenuInEveryViewAndALeftClickDoesNot)
{
    KEL_REQUIRE_DISPLAY();
    const auto a = addPaused("a.bin");
    juce::PopupMenu::dismissAllActiveMenus();

    table->addToDesktop(0);
    select({ a });
    table->cellClicked(0, 1, clickOn(*table, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "a left click opens no menu";
    table->cellClicked(0, 1, clickOn(*table, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "the table's menu was open";

    DownloadList list(*manager);
    list.setBounds(0, 0, 600, 400);
    list.addToDesktop(0);
    list.setVisible(true);
    list.refresh();
    list.selectDownloads({ a });
    list.listBoxItemClicked(0, clickOn(list, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "the list's menu was open";

    // A dismissed menu runs no command.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_TRUE(summary(a)->paused);
}
