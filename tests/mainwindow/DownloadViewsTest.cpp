#include "ViewRows.h"
#include "ViewTestFixture.h"

#include "DownloadList.h"
#include "DownloadMenuCommand.h"
#include "DownloadTable.h"

namespace
{
class CountingListener : public DownloadList::Listener
{
public:
    void onSelectedRowChanged(DownloadList*) override { ++calls; }
    int calls = 0;
};

juce::MouseEvent click(juce::Component& on, juce::ModifierKeys mods = {})
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &on, &on, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
}

juce::StringArray shownIds(const BaseDownloadList& view)
{
    juce::StringArray ids;
    for (int row = 0; row < view.getNumShownRows(); ++row)
        ids.add(view.getShownRow(row)->id);
    return ids;
}

// A view that counts how often it lays its rows out and repaints them.
template <typename View>
class CountingUpdates : public View
{
public:
    using View::View;
    int updates = 0;

protected:
    void update() override
    {
        ++updates;
        View::update();
    }
};

class DownloadViewsTest : public ViewTestFixture
{
protected:
    // A view that is shown and laid out, reading the manager.
    template <typename View>
    std::unique_ptr<View> makeShownView()
    {
        auto view = std::make_unique<View>(*manager);
        view->setBounds(0, 0, 600, 400);
        view->setVisible(true);
        view->refresh();
        return view;
    }

    // Eight paused downloads d0 ... d7, in that order.
    juce::StringArray addEight()
    {
        juce::StringArray ids;
        for (int i = 0; i < 8; ++i)
            ids.add(addPaused("d" + juce::String(i) + ".bin"));
        return ids;
    }
};
}

TEST_F(DownloadViewsTest, FiltersByCaseSensitiveFileNameAndQueue)
{
    DownloadTable table(*manager);
    table.setRowSource([] {
        return juce::Array<DownloadSummary> { viewRow("a", "/dl/Movie.MKV", 1), viewRow("b", "/dl/readme.txt", 2),
                                              viewRow("c", "/movies/notes.txt", 1), viewRow("d", "", 2) };
    });
    table.refresh();

    struct Case
    {
        const char* search;
        int queue;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "", 0, { "a", "b", "c", "d" } }, { "", -1, { "a", "b", "c", "d" } },
        { "movie", 0, {} },       // lower case against "Movie", and only the folder of "notes.txt" holds it
        { "Movie", 0, { "a" } },  { "me", 0, { "b" } }, // found in the middle of the name
        { "", 2, { "b", "d" } },  { "", 77, {} },       { "txt", 1, { "c" } },
        { "t", 0, { "b", "c" } }, // the empty destination passes only an empty search
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.search) + " / " + juce::String(c.queue));
        table.searchText = c.search;
        table.queueFilter = c.queue;
        table.updateFilteredResults();
        EXPECT_EQ(shownIds(table), c.expected);
        EXPECT_EQ(table.getNumRows(), c.expected.size());
    }
}

TEST_F(DownloadViewsTest, HiddenViewFiltersAtOnceAndReadsWhenShown)
{
    int reads = 0;
    juce::Array<DownloadSummary> rows { viewRow("a", "/dl/one.txt"), viewRow("b", "/dl/two.txt") };
    DownloadList list(*manager);
    list.setRowSource([&] {
        ++reads;
        return rows;
    });
    list.refresh();
    reads = 0;

    list.searchText = "two";
    list.updateFilteredResults();
    EXPECT_EQ(shownIds(list), juce::StringArray { "b" });

    rows.add(viewRow("c", "/dl/two more.txt"));
    list.timerCallback();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(shownIds(list), juce::StringArray { "b" });

    list.setVisible(true);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(shownIds(list), (juce::StringArray { "b", "c" }));
    list.timerCallback();
    EXPECT_EQ(reads, 2);
}

TEST_F(DownloadViewsTest, TickReadsOnlyWhenTheCountMovedOrARowChangesUncounted)
{
    juce::uint64 count = 0;
    int reads = 0;
    juce::Array<DownloadSummary> rows { viewRow("a", "/dl/one.txt"), viewRow("b", "/dl/two.txt") };
    DownloadList list(*manager);
    list.setRowSource([&] {
        ++reads;
        return rows;
    }, [&] { return count; });
    list.setVisible(true);

    struct Case
    {
        int status; // of the second row
        bool countMoves;
        int expectedReads;
        bool keepsTicking; // or sleeps until the manager's next change notice
    };
    const Case cases[] = {
        { DownloadStatus::paused, false, 0, false },       { DownloadStatus::paused, true, 1, false },
        { DownloadStatus::finished, false, 0, false },     { DownloadStatus::failed, false, 0, false },
        { DownloadStatus::downloading, false, 1, true },   { DownloadStatus::waiting, false, 1, true },
        { DownloadStatus::scheduled, false, 1, true },     { DownloadStatus::queuePaused, false, 1, true },
        { DownloadStatus::queueScheduled, false, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.status) + (c.countMoves ? " counted" : ""));
        rows.getReference(1).status = c.status;
        ++count;
        list.timerCallback(); // reads the new status
        reads = 0;
        if (c.countMoves)
            ++count;
        list.timerCallback();
        EXPECT_EQ(reads, c.expectedReads);
        EXPECT_EQ(list.isTimerRunning(), c.keepsTicking);
    }

    // A source without a count is read on every tick.
    list.setRowSource([&] {
        ++reads;
        return rows;
    });
    rows.getReference(1).status = DownloadStatus::paused;
    list.timerCallback();
    reads = 0;
    list.timerCallback();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(list.isTimerRunning());

    // A hidden view stops ticking; shown again, it ticks again.
    list.setVisible(false);
    list.timerCallback();
    EXPECT_FALSE(list.isTimerRunning());
    list.setVisible(true);
    EXPECT_TRUE(list.isTimerRunning());
}

TEST_F(DownloadViewsTest, SelectionFollowsTheDownloadWhenRowsChangeAroundIt)
{
    const auto ids = addEight();
    auto table = makeShownView<DownloadTable>();
    table->selectListRow(5, false, true);
    ASSERT_EQ(table->getSelectedIds(), juce::StringArray { ids[5] });

    manager->removeDownload(ids[1]);
    ASSERT_TRUE(waitUntilGone(ids[1]));
    manager->moveDownloadToTop(ids[7]);
    addPaused("late.bin");
    table->refresh();

    EXPECT_EQ(table->getSelectedIds(), juce::StringArray { ids[5] });
    EXPECT_EQ(table->getSelectedRowIndexes().size(), 1);
    EXPECT_EQ(table->getShownRow(table->getSelectedRowIndexes()[0])->id, ids[5]);

    // Delete removes exactly the download the user sees selected, without asking.
    table->deleteKeyPressed(0);
    ASSERT_TRUE(waitUntilGone(ids[5]));
    const auto left = managerOrder();
    for (const auto& id : { ids[0], ids[2], ids[3], ids[4], ids[6], ids[7] })
        EXPECT_TRUE(left.contains(id)) << id;
    EXPECT_EQ(table->getSelectedStatus().count, 0);
}

TEST_F(DownloadViewsTest, RestartHitsTheSelectedDownloadAfterARemovalAbove)
{
    auto first = pausedRecord("first.bin");
    manager->addDownload(first);
    auto target = pausedRecord("target.bin");
    target.setChunkBytesDone(0, 500);
    manager->addDownload(target);
    auto below = pausedRecord("below.bin");
    below.setChunkBytesDone(0, 500);
    manager->addDownload(below);

    auto list = makeShownView<DownloadList>();
    list->selectListRow(1, false, true);
    manager->removeDownload(first.id);
    ASSERT_TRUE(waitUntilGone(first.id));
    list->refresh();

    list->runMenuCommand(DownloadMenuCommand::restartDownload, list->takeMenuSelection());
    const auto done = [this](const juce::String& id) {
        for (const auto& row : manager->getDownloadSummaries())
            if (row.id == id)
                return row.bytesDone;
        return juce::int64(-1);
    };
    ASSERT_TRUE(waitUntil([&] { return done(target.id) == 0; }));
    EXPECT_EQ(done(below.id), 500);
}

TEST_F(DownloadViewsTest, HiddenByAFilterLeavesTheSelectionForGood)
{
    const auto ids = addEight();
    auto table = makeShownView<DownloadTable>();
    table->selectDownloads({ ids[2], ids[3] });
    EXPECT_EQ(table->getSelectedIds(), (juce::StringArray { ids[2], ids[3] }));

    table->searchText = "d3";
    table->updateFilteredResults();
    EXPECT_EQ(table->getSelectedIds(), juce::StringArray { ids[3] });

    table->searchText = "";
    table->updateFilteredResults();
    EXPECT_EQ(table->getSelectedIds(), juce::StringArray { ids[3] });
}

TEST_F(DownloadViewsTest, ShiftClickRangeStartsAtTheAnchorDownload)
{
    const auto ids = addEight();
    auto list = makeShownView<DownloadList>();
    list->selectRowsBasedOnModifierKeys(2, {}, false);
    manager->removeDownload(ids[0]);
    ASSERT_TRUE(waitUntilGone(ids[0]));
    list->refresh();

    list->selectRowsBasedOnModifierKeys(3, juce::ModifierKeys::shiftModifier, false);
    EXPECT_EQ(list->getSelectedIds(), (juce::StringArray { ids[2], ids[3], ids[4] }));
}

TEST_F(DownloadViewsTest, ListReportsRealSelectionChangesOnceAndIdleTicksNever)
{
    const auto ids = addEight();
    auto list = makeShownView<DownloadList>();
    CountingListener listener;
    list->addListener(&listener);

    list->selectListRow(4, false, true);
    EXPECT_EQ(listener.calls, 1);
    for (int i = 0; i < 3; ++i)
        list->refresh();
    EXPECT_EQ(listener.calls, 1);

    // Rows moving under an unchanged selection is no change either.
    manager->moveDownloadToTop(ids[6]);
    list->refresh();
    EXPECT_EQ(listener.calls, 1);

    manager->removeDownload(ids[4]);
    ASSERT_TRUE(waitUntilGone(ids[4]));
    list->refresh();
    EXPECT_EQ(listener.calls, 2);
    list->refresh();
    EXPECT_EQ(listener.calls, 2);
    list->removeListener(&listener);
}

TEST_F(DownloadViewsTest, AnIdleTickLaysOutAndPaintsNothing)
{
    juce::Array<DownloadSummary> rows { viewRow("a", "/d/a.bin"), viewRow("b", "/d/b.bin") };
    const auto tickUntouchedThenChanged = [&rows](auto& view) {
        view.setRowSource([&rows] { return rows; });
        view.setBounds(0, 0, 600, 400);
        view.setVisible(true);
        view.timerCallback();
        const int shown = view.updates;
        EXPECT_GE(shown, 1);
        for (int tick = 0; tick < 5; ++tick)
            view.timerCallback();
        EXPECT_EQ(view.updates, shown) << "no row changed";

        rows.getReference(1).bytesDone += 500;
        view.timerCallback();
        EXPECT_EQ(view.updates, shown + 1) << "a row changed";
    };
    CountingUpdates<DownloadTable> table(*manager);
    tickUntouchedThenChanged(table);
    CountingUpdates<DownloadList> list(*manager);
    tickUntouchedThenChanged(list);
}

TEST_F(DownloadViewsTest, MovesUnderAQueueFilterKeepTheMovedDownloadSelected)
{
    QueueInfo second;
    second.name = "second";
    const int queue = manager->addQueue(second).id;
    juce::StringArray inQueue;
    for (int i = 0; i < 4; ++i)
    {
        addPaused("main" + juce::String(i) + ".bin");
        inQueue.add(addPaused("q" + juce::String(i) + ".bin", queue));
    }

    auto table = makeShownView<DownloadTable>();
    table->queueFilter = queue;
    table->updateFilteredResults();
    table->selectDownloads({ inQueue[2] });

    for (const int command : { (int) DownloadMenuCommand::moveUp, (int) DownloadMenuCommand::moveToTop,
                               (int) DownloadMenuCommand::moveDown, (int) DownloadMenuCommand::moveToBottom })
    {
        SCOPED_TRACE(command);
        table->runMenuCommand(command, table->takeMenuSelection());
        EXPECT_EQ(table->getSelectedIds(), juce::StringArray { inQueue[2] });
    }
    EXPECT_EQ(managerOrder()[managerOrder().size() - 1], inQueue[2]);
}

TEST_F(DownloadViewsTest, AMoveOfADownloadRemovedMeanwhileSelectsNothing)
{
    const auto ids = addEight();
    auto table = makeShownView<DownloadTable>();
    table->selectDownloads({ ids[3] });
    const auto selection = table->takeMenuSelection();
    manager->removeDownload(ids[3]);
    ASSERT_TRUE(waitUntilGone(ids[3]));

    for (const int command : { (int) DownloadMenuCommand::moveUp, (int) DownloadMenuCommand::moveDown })
    {
        table->runMenuCommand(command, selection);
        EXPECT_EQ(table->getSelectedStatus().count, 0);
    }
    auto expected = ids;
    expected.remove(3);
    EXPECT_EQ(managerOrder(), expected);
}

TEST_F(DownloadViewsTest, SelectedStatusSummarisesTheSelection)
{
    DownloadTable table(*manager);
    table.setRowSource([] {
        return juce::Array<DownloadSummary> {
            viewRow("finished", "/f", 1, DownloadStatus::finished, false),
            viewRow("failedPaused", "/fp", 1, DownloadStatus::failed, true),
            viewRow("paused", "/p", 1, DownloadStatus::paused, true),
            viewRow("running", "/r", 1, DownloadStatus::downloading, false),
        };
    });
    table.refresh();

    struct Case
    {
        juce::StringArray select;
        bool anyPaused, anyNotPaused, anyFailed;
        int count;
    };
    const Case cases[] = {
        { {}, false, false, false, 0 },
        { { "finished" }, false, false, false, 1 },
        { { "failedPaused" }, true, false, true, 1 },
        { { "finished", "paused", "running" }, true, true, false, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.select.joinIntoString(","));
        table.selectDownloads(c.select);
        const auto status = table.getSelectedStatus();
        EXPECT_EQ(status.anyPaused, c.anyPaused);
        EXPECT_EQ(status.anyNotPaused, c.anyNotPaused);
        EXPECT_EQ(status.anyFailed, c.anyFailed);
        EXPECT_EQ(status.count, c.count);
    }
}

TEST_F(DownloadViewsTest, ScatteredSelectionIsPutBackExactly)
{
    juce::Array<DownloadSummary> rows;
    juce::StringArray every3rd;
    for (int i = 0; i < 3000; ++i)
    {
        rows.add(viewRow("id" + juce::String(i), "/dl/file" + juce::String(i)));
        if (i % 3 == 0 || i == 1)
            every3rd.add(rows.getLast().id);
    }
    DownloadTable table(*manager);
    table.setRowSource([&rows] { return rows; });
    table.refresh();
    table.selectDownloads(every3rd);

    rows.remove(0);
    table.refresh();
    every3rd.remove(0);
    EXPECT_EQ(table.getSelectedIds(), every3rd);
    EXPECT_EQ(table.getSelectedStatus().count, every3rd.size());
}

TEST_F(DownloadViewsTest, MouseAndKeys)
{
    const auto existing = downloadsFolder().getChildFile("there.bin");
    ASSERT_TRUE(existing.replaceWithText("data"));
    const auto there = addFinished("there.bin");
    const auto missing = addFinished("missing.bin");
    auto table = makeShownView<DownloadTable>();

    table->cellDoubleClicked(1, 1, click(*table));
    EXPECT_TRUE(opener.getOpened().isEmpty());
    table->cellDoubleClicked(0, 1, click(*table));
    EXPECT_EQ(opener.getOpened(), juce::Array<juce::File> { existing });

    table->selectDownloads({ there, missing });
    table->backgroundClicked(click(*table, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(table->getSelectedStatus().count, 0);

    // No column sorts and nothing reorders rows.
    table->getHeader().setSortColumnId(1, true);
    table->refresh();
    EXPECT_EQ(shownIds(*table), (juce::StringArray { there, missing }));
    EXPECT_EQ(managerOrder(), (juce::StringArray { there, missing }));
}
