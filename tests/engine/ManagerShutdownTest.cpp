// Shut-down and restart: every download is stopped at once and saved, and a restart after a kill
// resumes from what was stored.
#include "ManagerTestSupport.h"

namespace
{
juce::StringArray splitOrder(const juce::String& text)
{
    return juce::StringArray::fromTokens(text, ",", "");
}
}

using ManagerShutdownTest = ManagerFixture;

TEST_F(ManagerShutdownTest, RunningDownloadsAreStoppedTogetherAndEverythingIsSaved)
{
    std::vector<DownloadInfo> records { trickleRecord("a.bin"), trickleRecord("b.bin"), trickleRecord("c.bin") };
    auto idle = knownRecord("idle.bin", 100);
    idle.paused = true;
    records.push_back(idle);
    storeDownloads(records);
    start();
    ASSERT_TRUE(eventually([&] {
        int withBytes = 0;
        for (const auto& [id, status] : statuses())
            withBytes += status.status == DownloadStatus::downloading && status.info.getBytesDone() > 0 ? 1 : 0;
        return withBytes == 3;
    }));
    const juce::StringArray runs { waitForRun("a.bin"), waitForRun("b.bin"), waitForRun("c.bin") };

    manager.reset();

    // Every stop is asked for before the first download has wound down.
    const auto firstStopped = firstLineIndex("Stopping chunk by force");
    ASSERT_GE(firstStopped, 0);
    for (const auto& run : runs)
    {
        const auto asked = firstLineIndex("Stopping download " + run + " (Shutting down)");
        ASSERT_GE(asked, 0) << run;
        EXPECT_LT(asked, firstStopped) << run;
    }
    EXPECT_EQ(countLines("(Shutting down)"), 3) << "only running downloads are stopped and logged";
    EXPECT_EQ(countLines("killing thread by force"), 0);
    EXPECT_EQ(countLines("did not stop"), 0);
    EXPECT_TRUE(logLines()[logLines().size() - 1].contains("Manager shutting down"));

    const auto stored = storedDownloads();
    ASSERT_EQ(stored.size(), 4u);
    for (size_t index = 0; index < 3; ++index)
    {
        const auto& row = stored.at(records[index].id);
        EXPECT_GT(row.getBytesDone(), 0);
        EXPECT_TRUE(countsMatchDisk(row));
    }
    EXPECT_TRUE(stored.at(idle.id).paused);
}

TEST_F(ManagerShutdownTest, RestartAfterAKillResumesAndEndsByteExact)
{
    constexpr juce::int64 size = 2000000;
    const auto record = trickleRecord("big.bin", 1, 400000, size);
    storeDownloads({ record });
    start();

    // Wait until the periodic save has stored some progress.
    ASSERT_TRUE(eventually([&] { return storedDownloads().at(record.id).getBytesDone() > 300000; }));

    // The database as a kill would leave it: whatever was stored last. The file keeps every byte
    // written, which may be more than the stored counts claim.
    const auto database = Db::getDatabaseFile();
    const auto snapshot = home.getFolder().getChildFile("kel.db.snapshot");
    {
        const juce::ScopedLock databaseLock(Db::getInstance()->lock);
        ASSERT_TRUE(database.copyFileTo(snapshot));
    }
    manager.reset();
    Db::deleteInstance();
    ASSERT_TRUE(snapshot.copyFileTo(database));

    Db::init();
    Db::getInstance()->setEncryptionKey(keyStore);
    const auto storedAtKill = storedDownloads().at(record.id);
    ASSERT_GT(storedAtKill.getBytesDone(), 0);
    ASSERT_LT(storedAtKill.getBytesDone(), size);

    server.clearLog();
    TestHttpServer::File fast;
    fast.size = size;
    server.serveFile("/big.bin", fast);
    start();

    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::finished; }, std::chrono::seconds(30)));
    EXPECT_TRUE(BytePattern::fileMatches(record.destination.toStdString(), size));

    // It went on from the stored counts rather than from byte 0.
    bool resumedInside = false;
    for (const auto& request : server.getRequestsFor("/big.bin"))
        resumedInside = resumedInside
                     || (request.range.rfind("bytes=", 0) == 0 && request.range != "bytes=0-999999"
                         && request.range != "bytes=1000000-1999999");
    EXPECT_TRUE(resumedInside);
    EXPECT_TRUE(eventually([&] { return storedDownloads().at(record.id).hasAllBytes(); }));
}

TEST_F(ManagerShutdownTest, OrderAndRowsAgreeAfterShutDown)
{
    std::vector<DownloadInfo> records;
    for (const auto* name : { "a.bin", "b.bin", "c.bin" })
        records.push_back(trickleRecord(name));
    storeDownloads(records);
    start();
    auto added = trickleRecord("d.bin");
    manager->addDownload(added);
    manager->removeDownload(records[1].id);
    ASSERT_TRUE(eventually([&] { return listOrder().size() == 3; }));
    manager.reset();

    const auto order = splitOrder(Settings::getString("download_order"));
    EXPECT_EQ(order, (juce::StringArray { records[0].id, records[2].id, added.id }));
    const auto stored = storedDownloads();
    EXPECT_EQ(stored.size(), 3u);
    for (const auto& id : order)
        EXPECT_EQ(stored.count(id), 1u);
}
