// The manager thread's rules: what it stops, what it starts, the concurrency limit, queued resets
// and removals, and the program-wide speed limit.
#include "ManagerTestSupport.h"
#include "ThreadWakeUps.h"

#include <thread>

namespace
{
juce::StringArray idsOf(const std::vector<DownloadInfo>& records)
{
    juce::StringArray ids;
    for (const auto& record : records)
        ids.add(record.id);
    return ids;
}
}

using ManagerRulesTest = ManagerFixture;

TEST_F(ManagerRulesTest, HigherWaitingDownloadDisplacesTheLowestRunningOne)
{
    auto a = trickleRecord("a.bin");
    a.paused = true;
    const auto b = trickleRecord("b.bin");
    const auto c = trickleRecord("c.bin");
    const auto d = trickleRecord("d.bin");
    storeDownloads({ a, b, c, d });
    Settings::set("download_order", juce::StringArray { a.id, b.id, c.id, d.id }.joinIntoString(","));
    start();

    ASSERT_TRUE(eventually([&] { return downloadingIds() == juce::StringArray { b.id, c.id, d.id }; }));
    const auto lowest = waitForRun("d.bin");

    manager->resumeDownload(a.id);
    ASSERT_TRUE(eventually([&] { return downloadingIds() == juce::StringArray { a.id, b.id, c.id }; }));
    EXPECT_EQ(countLines("Stopping download " + lowest + " (Too many or higher waiting)"), 1);
    EXPECT_EQ(statusOf(d.id), DownloadStatus::waiting);

    // Below the running ones a waiting download just waits.
    juce::Thread::sleep(300);
    EXPECT_EQ(downloadingIds(), (juce::StringArray { a.id, b.id, c.id }));
}

TEST_F(ManagerRulesTest, LoweringTheLimitStopsTheLowestFirst)
{
    std::vector<DownloadInfo> records { trickleRecord("a.bin"), trickleRecord("b.bin"), trickleRecord("c.bin") };
    storeDownloads(records);
    Settings::set("download_order", idsOf(records).joinIntoString(","));
    start();
    ASSERT_TRUE(eventually([&] { return downloadingIds().size() == 3; }));
    const auto b = waitForRun("b.bin");
    const auto c = waitForRun("c.bin");

    setSetting("max_concurrent_downloads", 1);
    ASSERT_TRUE(eventually([&] { return downloadingIds() == juce::StringArray { records[0].id }; }));
    const auto stopC = firstLineIndex("Stopping download " + c + " (Too many or higher waiting)");
    const auto stopB = firstLineIndex("Stopping download " + b + " (Too many or higher waiting)");
    ASSERT_GE(stopC, 0);
    ASSERT_GE(stopB, 0);
    EXPECT_LT(stopC, stopB);

    // A limit that is not a number reads as 0: everything stops and nothing starts.
    Settings::set("max_concurrent_downloads", "none");
    ASSERT_TRUE(eventually([&] { return downloadingIds().isEmpty(); }));
    juce::Thread::sleep(200);
    EXPECT_TRUE(downloadingIds().isEmpty());
}

TEST_F(ManagerRulesTest, RaisingTheLimitStartsOnePerTickInListOrder)
{
    std::vector<DownloadInfo> records;
    for (const auto* name : { "a.bin", "b.bin", "c.bin", "d.bin", "e.bin" })
        records.push_back(trickleRecord(name));
    storeDownloads(records);
    const auto ids = idsOf(records);
    Settings::set("download_order", ids.joinIntoString(","));
    setSetting("max_concurrent_downloads", 1);

    auto timing = fastTiming();
    timing.tickMilliseconds = 250;
    start(timing);
    ASSERT_TRUE(eventually([&] { return downloadingIds() == juce::StringArray { ids[0] }; }));

    setSetting("max_concurrent_downloads", 4);
    std::vector<int> counts;
    ASSERT_TRUE(eventually([&] {
        const auto running = downloadingIds().size();
        if (counts.empty() || counts.back() != running)
            counts.push_back(running);
        return running == 4;
    }));
    EXPECT_EQ(counts, (std::vector<int> { 1, 2, 3, 4 })) << "one start per tick";
    EXPECT_EQ(downloadingIds(), (juce::StringArray { ids[0], ids[1], ids[2], ids[3] }));

    const auto startOf = [&](const char* name) {
        return firstLineIndex("] Starting download " + juce::String(server.url(std::string("/") + name)));
    };
    waitForRun("d.bin");
    EXPECT_LT(startOf("b.bin"), startOf("c.bin"));
    EXPECT_LT(startOf("c.bin"), startOf("d.bin"));
    EXPECT_EQ(startOf("e.bin"), -1);
}

TEST_F(ManagerRulesTest, PausedQueueAndClosedWindowsStopAndHold)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Two");
    const auto inQueue = trickleRecord("queue.bin", 2);
    const auto own = trickleRecord("own.bin", 1);
    storeDownloads({ inQueue, own });
    start();
    ASSERT_TRUE(eventually([&] { return downloadingIds().size() == 2; }));
    const auto queueRun = waitForRun("queue.bin");
    const auto ownRun = waitForRun("own.bin");

    manager->setQueuePaused(2, true);
    manager->setDownloadSchedule(own.id, closedSchedule());
    ASSERT_TRUE(eventually([&] { return downloadingIds().isEmpty(); }));
    EXPECT_EQ(countLines("Stopping download " + queueRun + " (Should be stopped)"), 1);
    EXPECT_EQ(countLines("Stopping download " + ownRun + " (Should be stopped)"), 1);
    EXPECT_EQ(statusOf(inQueue.id), DownloadStatus::queuePaused);
    EXPECT_EQ(statusOf(own.id), DownloadStatus::scheduled);
    EXPECT_TRUE(Db::getInstance()->getQueues().size() == 2 && [] {
        for (const auto& queue : Db::getInstance()->getQueues())
            if (queue.id == 2)
                return queue.paused;
        return false;
    }()) << "the pause is stored";

    juce::Thread::sleep(200);
    EXPECT_TRUE(downloadingIds().isEmpty()) << "held downloads are not started again";

    manager->setQueuePaused(0, false);
    manager->setDownloadSchedule(own.id, "0,1,1,1,1,1,1,1,0,0");
    ASSERT_TRUE(eventually([&] { return downloadingIds().size() == 2; }));
    EXPECT_EQ(statuses().at(own.id).info.schedule, "") << "a schedule switched off is stored empty";
}

TEST_F(ManagerRulesTest, PauseAndResumeWhileRunning)
{
    const auto record = trickleRecord("a.bin");
    storeDownloads({ record });
    start();
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::downloading; }));
    const auto run = waitForRun("a.bin");

    manager->pauseDownload(record.id);
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::paused; }));
    EXPECT_EQ(countLines("Stopping download " + run + " (Should be stopped)"), 1);
    EXPECT_TRUE(storedDownloads().at(record.id).paused);
    EXPECT_TRUE(countsMatchDisk(storedDownloads().at(record.id)));

    manager->resumeDownload(record.id);
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::downloading; }));
    EXPECT_FALSE(storedDownloads().at(record.id).paused);
}

TEST_F(ManagerRulesTest, PausingADownloadThatCannotResumeStartsItAfresh)
{
    auto record = fastRecord("whole.bin", 1000);
    record.canResume = false;
    record.paused = true;
    record.error = DownloadInfo::httpError;
    record.resetChunks();
    record.setChunkBytesDone(0, 400);
    const juce::File file(record.destination);
    file.replaceWithText(juce::String::repeatedString("x", 400));
    storeDownloads({ record });
    setSetting("max_concurrent_downloads", 0);
    start();

    manager->pauseDownload(record.id);
    const auto info = statuses().at(record.id).info;
    EXPECT_TRUE(info.paused);
    EXPECT_TRUE(info.needsInfo);
    EXPECT_EQ(info.error, DownloadInfo::noError);
    EXPECT_EQ(info.getBytesDone(), 0);
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(storedDownloads().at(record.id).needsInfo);
}

TEST_F(ManagerRulesTest, ResetWhileRunningStartsAgainFromByteZero)
{
    const auto record = trickleRecord("a.bin");
    storeDownloads({ record });
    start();
    ASSERT_TRUE(eventually([&] {
        const auto all = statuses();
        return all.at(record.id).status == DownloadStatus::downloading && all.at(record.id).info.getBytesDone() > 0;
    }));
    const auto firstRun = waitForRun("a.bin");

    manager->resetDownload(record.id);
    manager->resetDownload(record.id);
    waitForRun("a.bin", firstRun);
    EXPECT_EQ(countLines("Stopping download " + firstRun + " (Reset)"), 1);
    EXPECT_EQ(countLines("] Starting download " + juce::String(server.url("/a.bin"))), 2) << "reset once";
    EXPECT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::downloading; }));
    // The reset asks for a new probe of the link.
    EXPECT_TRUE(eventually([&] { return countLines("Requesting info for " + juce::String(server.url("/a.bin"))) == 1; }));
}

TEST_F(ManagerRulesTest, RemoveWhileRunningDeletesTheRowButKeepsTheFile)
{
    const auto keep = trickleRecord("keep.bin");
    const auto gone = trickleRecord("gone.bin");
    storeDownloads({ keep, gone });
    start();
    ASSERT_TRUE(eventually([&] { return downloadingIds().size() == 2 && statuses().at(gone.id).info.getBytesDone() > 0; }));
    const auto run = waitForRun("gone.bin");

    // Asked twice, and a reset queued behind it, the removal still happens once.
    manager->removeDownload(gone.id);
    manager->removeDownload(gone.id);
    manager->resetDownload(gone.id);
    ASSERT_TRUE(eventually([&] { return listOrder() == juce::StringArray { keep.id }; }));
    EXPECT_EQ(countLines("Stopping download " + run + " (Deleted)"), 1);
    EXPECT_TRUE(eventually([&] { return storedDownloads().count(gone.id) == 0; }));
    EXPECT_TRUE(juce::File(gone.destination).existsAsFile());
    EXPECT_TRUE(eventually([&] { return Settings::getString("download_order") == keep.id; }));

    // Removing everything twice over removes each once.
    manager->removeAllDownloads();
    manager->removeAllDownloads();
    ASSERT_TRUE(eventually([&] { return listOrder().isEmpty(); }));
    EXPECT_TRUE(eventually([&] { return storedDownloads().empty(); }));
    EXPECT_TRUE(eventually([&] { return Settings::getString("download_order").isEmpty(); }));
}

TEST_F(ManagerRulesTest, ManyDownloadsAddedOrRemovedTogetherCostAsFewTransactionsAsOne)
{
    setSetting("max_concurrent_downloads", 0); // nothing runs, so nothing else writes meanwhile
    start();
    const auto addedTogether = [this](int count, const juce::String& prefix) {
        juce::Array<DownloadInfo> batch;
        for (int index = 0; index < count; ++index)
            batch.add(knownRecord(prefix + juce::String(index) + ".bin", 100));
        const auto before = databaseChangeCounter();
        EXPECT_TRUE(manager->addDownloads(batch));
        juce::StringArray ids;
        for (const auto& info : batch)
            ids.add(info.id);
        return std::make_pair(ids, databaseChangeCounter() - before);
    };
    const auto removedTogether = [this](const juce::StringArray& ids) {
        const auto before = databaseChangeCounter();
        const auto rowsBefore = storedDownloads().size();
        manager->removeDownloads(ids);
        EXPECT_TRUE(eventually([&] {
            return storedDownloads().size() == rowsBefore - static_cast<size_t>(ids.size())
                   && !Settings::getString("download_order").contains(ids[0]);
        }));
        return databaseChangeCounter() - before;
    };

    const auto [one, addOne] = addedTogether(1, "single");
    const auto [many, addMany] = addedTogether(80, "many");
    EXPECT_EQ(addMany, addOne) << "rows and order are written once for the whole batch";
    EXPECT_LE(addMany, 2u);
    EXPECT_EQ(listOrder().size(), 81);

    const auto removeOne = removedTogether(one);
    const auto removeMany = removedTogether(many);
    EXPECT_EQ(removeMany, removeOne) << "every row goes in one transaction and the order is saved once";
    EXPECT_LE(removeMany, 2u);
    EXPECT_TRUE(listOrder().isEmpty());
    EXPECT_TRUE(storedDownloads().empty());
}

TEST_F(ManagerRulesTest, RemoveFinishedRemovesOnlyFinishedOnes)
{
    auto done = knownRecord("done.bin", 100);
    markComplete(done);
    auto waiting = knownRecord("waiting.bin", 100);
    storeDownloads({ done, waiting });
    setSetting("max_concurrent_downloads", 0);
    start();

    manager->removeFinishedDownloads();
    ASSERT_TRUE(eventually([&] { return listOrder() == juce::StringArray { waiting.id }; }));
}

TEST_F(ManagerRulesTest, FailedRowDeleteIsTriedAgainUntilItWorks)
{
    const auto record = knownRecord("a.bin", 100);
    storeDownloads({ record });
    setSetting("max_concurrent_downloads", 0);
    start();

    execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON downloads BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    manager->removeDownload(record.id);
    ASSERT_TRUE(eventually([&] { return listOrder().isEmpty(); }));
    EXPECT_EQ(storedDownloads().count(record.id), 1u);

    execute("DROP TRIGGER refuse_delete;");
    EXPECT_TRUE(eventually([&] { return storedDownloads().count(record.id) == 0; }));
}

TEST_F(ManagerRulesTest, DatabaseErrorsOnTheThreadAreLoggedAndTheThreadGoesOn)
{
    const auto first = knownRecord("first.bin", 100);
    const auto second = fastRecord("second.bin", 1000);
    storeDownloads({ first, second });
    setSetting("max_concurrent_downloads", 0);
    start();

    // Writing the order after the removal fails.
    execute("CREATE TRIGGER refuse_settings BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'no settings'); END;");
    manager->removeDownload(first.id);
    ASSERT_TRUE(eventually([&] { return countLines("no settings") > 0; }));
    execute("DROP TRIGGER refuse_settings;");

    // The thread still starts downloads.
    setSetting("max_concurrent_downloads", 3);
    EXPECT_TRUE(eventually([&] { return statusOf(second.id) == DownloadStatus::finished; }));
}

TEST_F(ManagerRulesTest, ProgramWideLimitFollowsItsSetting)
{
    setSetting("max_concurrent_downloads", 0);
    start();
    const auto limit = manager->getGlobalSpeedLimit();
    ASSERT_NE(limit, nullptr);
    EXPECT_TRUE(eventually([&] { return limit->getLimit() <= 0; }));

    setSetting("max_download_rate", 262144);
    EXPECT_TRUE(eventually([&] { return limit->getLimit() == 262144; }));

    Settings::set("max_download_rate", "fast");
    EXPECT_TRUE(eventually([&] { return limit->getLimit() == 0; }));
}

TEST_F(ManagerRulesTest, RunningDownloadFeedsTheProgramWideLimiter)
{
    setSetting("max_download_rate", 131072);
    const auto record = trickleRecord("a.bin", 1, 1000000);
    storeDownloads({ record });
    start();
    EXPECT_TRUE(eventually([&] { return countLines("Global Speed Limit (128 KB/s)") > 0; }));
}

TEST_F(ManagerRulesTest, AQuietListLetsTheThreadSleepUntilAChangeWakesIt)
{
    auto paused = fastRecord("paused.bin", 1000);
    paused.paused = true;
    auto failed = knownRecord("failed.bin", 1000);
    failed.error = DownloadInfo::httpError;
    storeDownloads({ paused, failed });
    auto timing = fastTiming();
    timing.passMilliseconds = 5;
    timing.tickMilliseconds = 100;
    start(timing);
    ASSERT_TRUE(eventually([] { return threadWakeUps("KEL_Manager") >= 0; }));

    // Passing every 5 ms would wake it about 200 times in a second; a quiet list only once a tick.
    const auto before = threadWakeUps("KEL_Manager");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(threadWakeUps("KEL_Manager") - before, 1000 / timing.tickMilliseconds + 15);

    manager->resumeDownload(paused.id);
    EXPECT_TRUE(eventually([&] { return statusOf(paused.id) == DownloadStatus::finished; }));
}

TEST_F(ManagerRulesTest, EveryChangeMovesTheChangeCountAndReadsDoNot)
{
    storeQueue(2, "second");
    auto first = knownRecord("first.bin", 1000);
    first.paused = true;
    auto second = knownRecord("second.bin", 1000);
    second.paused = true;
    storeDownloads({ first, second });
    setSetting("max_concurrent_downloads", 0);
    start();

    const std::pair<const char*, std::function<void()>> changes[] = {
        { "pause", [&] { manager->pauseDownload(first.id); } },
        { "resume", [&] { manager->resumeDownload(first.id); } },
        { "retry", [&] { manager->retryDownload(first.id); } },
        { "speed limit", [&] { manager->setDownloadSpeedLimit(first.id, 1000); } },
        { "schedule", [&] { manager->setDownloadSchedule(first.id, closedSchedule()); } },
        { "queue", [&] { manager->setDownloadQueue(first.id, 2); } },
        { "edit", [&] {
              auto edited = first;
              manager->updateDownload(edited);
          } },
        { "move down", [&] { manager->moveDownloadDown(first.id); } },
        { "move to top", [&] { manager->moveDownloadToTop(first.id); } },
        { "queue paused", [&] { manager->setQueuePaused(2, true); } },
        { "queue edited", [&] {
              auto queue = *manager->getQueue(2);
              queue.maxDownloadRate = 5000;
              manager->updateQueue(queue);
          } },
        { "added", [&] {
              auto added = knownRecord("added.bin", 1000);
              manager->addDownload(added);
          } },
        { "reset", [&] { manager->resetDownload(second.id); } },
        { "removed", [&] { manager->removeDownload(second.id); } },
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE(name);
        const auto before = manager->getChangeCount();
        change();
        EXPECT_TRUE(eventually([&] { return manager->getChangeCount() > before; }));
    }

    const auto count = manager->getChangeCount();
    manager->getDownloadSummaries();
    manager->getDownloadsWithStatus();
    manager->findDownloadStatus(first.id);
    manager->getQueues();
    EXPECT_EQ(manager->getChangeCount(), count);
}
