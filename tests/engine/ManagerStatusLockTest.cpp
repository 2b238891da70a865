// The views poll the manager from the message thread: no lock they take is held while the
// database writes, so a slow disk never stalls the window.
#include "ManagerTestSupport.h"

#include <future>

using ManagerStatusLockTest = ManagerFixture;

TEST_F(ManagerStatusLockTest, TheViewsReadWhileTheManagerThreadWaitsForTheDatabase)
{
    setSetting("max_concurrent_downloads", 0);
    auto record = knownRecord("reset.bin", 1000);
    record.setChunkBytesDone(0, 7);
    juce::File(record.destination).replaceWithText("partial");
    storeDownloads({ record });
    start();

    const auto summaryOf = [this](const juce::String& id) -> std::optional<DownloadSummary> {
        for (const auto& summary : manager->getDownloadSummaries())
            if (summary.id == id)
                return summary;
        return std::nullopt;
    };
    std::optional<bool> resetSeen;
    // Outside the block below: a read still waiting ends only once the database is free again.
    std::future<std::optional<DownloadSummary>> read;
    {
        // The disk stalls: every database write of the program waits until the test lets go.
        const juce::ScopedLock databaseLock(Db::getInstance()->lock);
        manager->resetDownload(record.id);
        // The manager thread resets the record and stores it meanwhile; the views read on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (! resetSeen.value_or(false) && std::chrono::steady_clock::now() < deadline)
        {
            read = std::async(std::launch::async, [&] { return summaryOf(record.id); });
            if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            {
                resetSeen = false;
                break; // a view tick waits for the disk
            }
            const auto summary = read.get();
            resetSeen = summary.has_value() && summary->bytesDone == 0 && summary->needsInfo;
        }
    }
    EXPECT_EQ(resetSeen, true) << "the status read waited for the database";
    ASSERT_TRUE(eventually([&] { return storedDownloads().at(record.id).needsInfo; }));
}
