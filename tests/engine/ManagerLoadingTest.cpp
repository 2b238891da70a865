// Start-up loading, the stored order, queues and the status every view shows.
#include "ManagerTestSupport.h"

#include "EmbeddedLanguagePacks.h"
#include "Languages.h"

namespace
{
std::vector<int> idsOf(const juce::Array<QueueInfo>& queues)
{
    std::vector<int> ids;
    for (const auto& queue : queues)
        ids.push_back(queue.id);
    return ids;
}

// The light read must tell the views exactly what the full read tells them, in the same order.
void expectSummariesMatch(const juce::Array<DownloadSummary>& summaries, const juce::Array<DownloadStatus>& statuses)
{
    ASSERT_EQ(summaries.size(), statuses.size());
    for (int index = 0; index < statuses.size(); ++index)
    {
        const auto& summary = summaries.getReference(index);
        const auto& status = statuses.getReference(index);
        const auto& info = status.info;
        SCOPED_TRACE(info.destination);
        EXPECT_EQ(summary.id, info.id);
        EXPECT_EQ(summary.destination, info.destination);
        EXPECT_EQ(summary.queueId, info.queueId);
        EXPECT_EQ(summary.status, status.status);
        EXPECT_EQ(summary.downloadRate, status.downloadRate);
        EXPECT_EQ(summary.length, info.length);
        EXPECT_EQ(summary.bytesDone, info.getBytesDone());
        EXPECT_EQ(summary.paused, info.paused);
        EXPECT_EQ(summary.needsInfo, info.needsInfo);
        EXPECT_EQ(summary.canResume, info.canResume);
        EXPECT_EQ(summary.error, info.error);
        EXPECT_EQ(summary.httpErrorCode, info.httpErrorCode);
        EXPECT_EQ(summary.maxDownloadRate, info.maxDownloadRate);
        EXPECT_EQ(summary.schedule, info.schedule);
    }
}

int countMainRows()
{
    int count = 0;
    for (const auto& queue : Db::getInstance()->getQueues())
        count += queue.name == "<main>" ? 1 : 0;
    return count;
}
}

using ManagerLoadingTest = ManagerFixture;

TEST_F(ManagerLoadingTest, EmptyDatabaseGetsTheMainQueueUnderIdOne)
{
    setSetting("max_concurrent_downloads", 0);
    start();

    const auto queues = manager->getQueues();
    ASSERT_EQ(queues.size(), 1);
    EXPECT_EQ(queues[0].id, 1);
    EXPECT_EQ(queues[0].name, "<main>");
    EXPECT_EQ(queues[0].maxDownloadRate, -1);
    EXPECT_TRUE(manager->getDownloadsWithStatus().isEmpty());

    const auto rows = Db::getInstance()->getQueues();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 1);
}

TEST_F(ManagerLoadingTest, MainQueueIsStoredUnderIdOneEvenWhenOtherRowsExist)
{
    storeQueue(2, "Other");
    setSetting("max_concurrent_downloads", 0);

    // Each start finds the row it stored before, so no second "<main>" row appears.
    for (int run = 0; run < 3; ++run)
    {
        start();
        manager.reset();
    }

    EXPECT_EQ(countMainRows(), 1);
    std::vector<int> stored;
    for (const auto& queue : Db::getInstance()->getQueues())
        stored.push_back(queue.id);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<int> { 1, 2 }));
}

TEST_F(ManagerLoadingTest, QueueLimitsComeFromTheirRows)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Two", false, 131072);
    storeQueue(5, "Five", false, 0);
    setSetting("max_concurrent_downloads", 0);
    start();

    EXPECT_EQ(idsOf(manager->getQueues()), (std::vector<int> { 1, 2, 5 }));
    ASSERT_NE(manager->getQueue(2), nullptr);
    EXPECT_EQ(manager->getQueue(2)->maxDownloadRate, 131072);
    EXPECT_EQ(manager->getQueue(7), nullptr);
}

TEST_F(ManagerLoadingTest, StoredOrderComesFirstThenTheRest)
{
    // Tokens name downloads a, b, c by index; -1 is an id of no download, -2 an empty token.
    struct Case
    {
        const char* name;
        std::vector<int> tokens;
        std::vector<int> expected; // the list; empty: any order
    };
    const std::vector<Case> cases {
        { "b,a", { 1, 0 }, { 1, 0, 2 } },
        { "a,a,unknown,empty,c", { 0, 0, -1, -2, 2 }, { 0, 2, 1 } },
        { "nothing stored", {}, {} },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const std::vector<DownloadInfo> records { knownRecord("a.bin", 100), knownRecord("b.bin", 100),
                                                  knownRecord("c.bin", 100) };
        storeDownloads(records);

        juce::StringArray tokens;
        for (auto token : testCase.tokens)
            tokens.add(token >= 0 ? records[static_cast<size_t>(token)].id
                                  : token == -1 ? juce::String("0123456789abcdef0123456789abcdef") : juce::String());
        Settings::set("download_order", tokens.joinIntoString(","));
        setSetting("max_concurrent_downloads", 0);

        start();
        const auto listed = listOrder();
        ASSERT_EQ(listed.size(), 3);
        if (testCase.expected.empty())
        {
            for (const auto& record : records)
                EXPECT_TRUE(listed.contains(record.id));
        }
        for (size_t index = 0; index < testCase.expected.size(); ++index)
            EXPECT_EQ(listed[static_cast<int>(index)], records[static_cast<size_t>(testCase.expected[index])].id)
                << "place " << index;
        manager.reset();

        for (const auto& record : records)
            Db::getInstance()->deleteDownload(record.id);
    }
}

TEST_F(ManagerLoadingTest, DownloadOfAMissingQueueJoinsQueueOneInMemoryAndFeedsItsLimiter)
{
    storeQueue(1, "<main>", false, 131072);
    auto record = fastRecord("orphan.bin", 64 * 1024, 9);
    storeDownloads({ record });
    start();

    const auto status = statuses().at(record.id);
    EXPECT_EQ(status.info.queueId, 1);
    ASSERT_TRUE(eventually([&] { return countLines("Queue Speed Limit (128 KB/s)") > 0; }))
        << "the download feeds queue 1's limiter";
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::finished; }));
}

TEST_F(ManagerLoadingTest, StatusFollowsItsPrecedence)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Paused", true);
    storeQueue(3, "Closed", false, -1, closedSchedule());
    ASSERT_TRUE([] {
        Scheduler schedule;
        schedule.load(closedSchedule());
        return schedule.isEnabledAndNotInPeriod();
    }());

    struct Case
    {
        const char* name;
        std::function<void(DownloadInfo&)> change;
        int queueId;
        int expected;
    };
    const std::vector<Case> cases {
        { "finished", [](DownloadInfo& info) { markComplete(info); }, 2, DownloadStatus::finished },
        { "failed", [](DownloadInfo& info) { info.error = DownloadInfo::httpError; info.paused = true; }, 2,
          DownloadStatus::failed },
        { "paused", [](DownloadInfo& info) { info.paused = true; }, 2, DownloadStatus::paused },
        { "queue paused", [](DownloadInfo&) {}, 2, DownloadStatus::queuePaused },
        { "queue paused beats own schedule", [](DownloadInfo& info) { info.schedule = closedSchedule(); }, 2,
          DownloadStatus::queuePaused },
        { "own schedule", [](DownloadInfo& info) { info.schedule = closedSchedule(); }, 1, DownloadStatus::scheduled },
        { "own schedule beats queue schedule", [](DownloadInfo& info) { info.schedule = closedSchedule(); }, 3,
          DownloadStatus::scheduled },
        { "queue schedule", [](DownloadInfo&) {}, 3, DownloadStatus::queueScheduled },
        { "unknown queue waits like queue 1", [](DownloadInfo&) {}, 42, DownloadStatus::waiting },
        { "waiting", [](DownloadInfo&) {}, 1, DownloadStatus::waiting },
    };

    std::vector<DownloadInfo> records;
    for (const auto& testCase : cases)
    {
        auto record = knownRecord(testCase.name, 1000, testCase.queueId);
        testCase.change(record);
        records.push_back(record);
    }
    storeDownloads(records);
    // Nothing may start, so the table is read from records alone.
    setSetting("max_concurrent_downloads", 0);
    start();

    const auto all = statuses();
    for (size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(cases[index].name);
        const auto& status = all.at(records[index].id);
        EXPECT_EQ(status.status, cases[index].expected);
        EXPECT_EQ(status.downloadRate, 0.0);
    }

    expectSummariesMatch(manager->getDownloadSummaries(), manager->getDownloadsWithStatus());

    // The unknown queue takes queue 1's state everywhere: pausing queue 1 pauses it too.
    const auto unknown = std::find_if(cases.begin(), cases.end(), [](const Case& c) { return c.queueId == 42; });
    manager->setQueuePaused(1, true);
    EXPECT_EQ(statusOf(records[static_cast<size_t>(unknown - cases.begin())].id), DownloadStatus::queuePaused);
    expectSummariesMatch(manager->getDownloadSummaries(), manager->getDownloadsWithStatus());
}

TEST_F(ManagerLoadingTest, SummariesAndReadsByIdCarryEveryFieldInListOrder)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Other");
    auto failed = knownRecord("failed.bin", 5000, 2);
    failed.error = DownloadInfo::httpError;
    failed.httpErrorCode = 401;
    failed.setChunkBytesDone(0, 1200);
    failed.headers.set("Cookie", "session=1");
    auto unknownSize = knownRecord("unknown-size.bin", -1);
    unknownSize.canResume = false;
    unknownSize.needsInfo = true;
    unknownSize.maxDownloadRate = 64000;
    unknownSize.resetChunks();
    auto paused = knownRecord("paused.bin", 900);
    paused.paused = true;
    paused.maxDownloadRate = -1;
    paused.schedule = closedSchedule();
    markComplete(paused);
    auto finished = knownRecord("finished.bin", 300);
    markComplete(finished);
    storeDownloads({ failed, unknownSize, paused, finished });
    setSetting("max_concurrent_downloads", 0);
    Db::getInstance()->setSetting("download_order", finished.id + "," + failed.id + "," + paused.id + ","
                                                        + unknownSize.id);
    start();

    const auto summaries = manager->getDownloadSummaries();
    expectSummariesMatch(summaries, manager->getDownloadsWithStatus());
    ASSERT_EQ(summaries.size(), 4);
    EXPECT_EQ(summaries[0].id, finished.id);
    EXPECT_EQ(summaries[1].bytesDone, 1200);
    EXPECT_EQ(summaries[1].httpErrorCode, 401);
    EXPECT_EQ(summaries[2].schedule, closedSchedule());

    const auto found = manager->findDownloadStatus(failed.id);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->status, DownloadStatus::failed);
    EXPECT_EQ(found->info.headers["Cookie"], "session=1") << "the read by id is the full record";
    EXPECT_EQ(found->info.chunks, failed.chunks);
    EXPECT_FALSE(manager->findDownloadStatus("0123456789abcdef0123456789abcdef").has_value());
    EXPECT_FALSE(manager->findDownloadStatus({}).has_value());
}

TEST_F(ManagerLoadingTest, RunningDownloadShowsDownloadingWithItsRate)
{
    const auto record = trickleRecord("running.bin");
    storeDownloads({ record });
    start();

    ASSERT_TRUE(eventually([&] {
        const auto all = statuses();
        const auto& status = all.at(record.id);
        return status.status == DownloadStatus::downloading && status.downloadRate > 0;
    }));
    const auto summaries = manager->getDownloadSummaries();
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].status, DownloadStatus::downloading);
    EXPECT_GT(summaries[0].downloadRate, 0.0);
    const auto found = manager->findDownloadStatus(record.id);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->status, DownloadStatus::downloading);
}

TEST_F(ManagerLoadingTest, QueueNames)
{
    Languages::deleteInstance();
    storeQueue(1, "<main>");
    storeQueue(2, "Queue # 1");
    storeQueue(3, "Queue # 2");
    storeQueue(5, "Custom");
    setSetting("max_concurrent_downloads", 0);
    start();

    // Without a pack the text has no number's place: still a free name, and no endless search.
    const auto withoutPack = manager->getUniqueQueueName(-1);
    EXPECT_TRUE(withoutPack.startsWith("EditQueue_UniqueName")) << withoutPack;
    for (const auto& queue : manager->getQueues())
        EXPECT_NE(queue.name, withoutPack);

    EmbeddedLanguagePacks::registerAll();
    EXPECT_EQ(manager->getUniqueQueueName(-1), "Queue # 3");
    EXPECT_EQ(manager->getUniqueQueueName(2), "Queue # 1") << "a queue's own name does not count";
    EXPECT_EQ(manager->getUniqueQueueName(5), "Queue # 3");
    EXPECT_EQ(manager->getUniqueQueueName(1), "Main Download Queue");
    EXPECT_EQ(Manager::getQueueName(*manager->getQueue(1)), "Main Download Queue");
    EXPECT_EQ(Manager::getQueueName(*manager->getQueue(3)), "Queue # 2");

    EXPECT_TRUE(manager->deleteQueue(3));
    EXPECT_EQ(manager->getUniqueQueueName(-1), "Queue # 2");
    Languages::deleteInstance();
}

TEST_F(ManagerLoadingTest, AddedQueueGetsTheNextIdAndNoLimit)
{
    setSetting("max_concurrent_downloads", 0);
    start();

    QueueInfo info;
    info.name = "Added";
    info.maxDownloadRate = -1;
    const auto added = manager->addQueue(info);
    EXPECT_EQ(added.id, 2);
    ASSERT_NE(manager->getQueue(2), nullptr);
    EXPECT_EQ(manager->getQueue(2)->name, "Added");
    EXPECT_FALSE(manager->getQueue(2)->paused);
    EXPECT_EQ(idsOf(manager->getQueues()), (std::vector<int> { 1, 2 }));
}
