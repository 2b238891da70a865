// Shut-down and restart: every download is stopped at once and saved, and a restart after a kill
// resumes from what was stored.
#include "ManagerTestSupport.h"

#include <atomic>
#include <filesystem>

namespace
{
juce::StringArray splitOrder(const juce::String& text)
{
    return juce::StringArray::fromTokens(text, ",", "");
}

// Keeps what a kill at the first log line that contains marker would leave behind: a copy of the
// database and the size of every file in a folder, taken on the thread that writes the line. The
// logger in place before it gets no lines meanwhile.
class KillPoint : public juce::Logger
{
public:
    KillPoint(juce::String markerText, juce::File databaseCopy, juce::File watchedFolder)
        : marker(std::move(markerText)), copy(std::move(databaseCopy)), folder(std::move(watchedFolder)),
          previous(juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger(this);
    }

    ~KillPoint() override { juce::Logger::setCurrentLogger(previous); }

    bool isReached() const { return reached; }

    // Puts the database and the folder back as they were at the kill: files made later go, files
    // written later lose what was written.
    void restore() const
    {
        ASSERT_TRUE(reached);
        ASSERT_TRUE(copied);
        ASSERT_TRUE(copy.copyFileTo(Db::getDatabaseFile()));
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
        {
            const auto found = sizes.find(file.getFileName());
            if (found == sizes.end())
                ASSERT_TRUE(file.deleteFile()) << file.getFullPathName();
            else
                std::filesystem::resize_file(file.getFullPathName().toStdString(), static_cast<uintmax_t>(found->second));
        }
    }

protected:
    void logMessage(const juce::String& message) override
    {
        if (!reached && message.contains(marker))
        {
            const juce::ScopedLock databaseLock(Db::getInstance()->lock);
            copied = Db::getDatabaseFile().copyFileTo(copy);
            for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
                sizes[file.getFileName()] = file.getSize();
            reached = true;
        }
    }

private:
    const juce::String marker;
    const juce::File copy;
    const juce::File folder;
    juce::Logger* const previous;
    std::atomic<bool> reached { false };
    bool copied = false;
    std::map<juce::String, juce::int64> sizes;
};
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

TEST_F(ManagerShutdownTest, KillRightAfterTheProbeRestartsIntoTheProbedFile)
{
    constexpr juce::int64 size = 300000;
    TestHttpServer::File file;
    file.size = size;
    server.serveFile("/probed.bin", file);

    // Set up and taken down while no thread of the program logs.
    auto kill = std::make_unique<KillPoint>("Received download information",
                                            home.getFolder().getChildFile("kel.db.kill"), folder());
    start();
    DownloadInfo record(juce::String(server.url("/probed.bin")), folder().getFullPathName(), 1);
    manager->addDownload(record);
    ASSERT_TRUE(eventually([&] { return kill->isReached(); }));
    manager.reset();
    Db::deleteInstance();
    kill->restore();
    kill.reset();

    Db::init();
    Db::getInstance()->setEncryptionKey(keyStore);
    start();
    const auto id = listOrder()[0];
    ASSERT_TRUE(eventually([&] { return statusOf(id) == DownloadStatus::finished; }, std::chrono::seconds(30)));

    // The restart went on with the file it had claimed: no second name, nothing left beside it.
    const auto destination = folder().getChildFile("probed.bin");
    EXPECT_EQ(statuses().at(id).info.destination, destination.getFullPathName());
    EXPECT_TRUE(BytePattern::fileMatches(destination.getFullPathName().toStdString(), size));
    juce::StringArray names;
    for (const auto& entry : folder().findChildFiles(juce::File::findFiles, false))
        names.add(entry.getFileName());
    EXPECT_EQ(names.joinIntoString(", "), "probed.bin");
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
