#include "DownloadStatusReader.h"

#include "ManagerPartsTestSupport.h"

#include "ScopedTemporaryHome.h"

TEST(DownloadStatusReaderTest, EachDownloadGetsTheStatusItsRecordAndItsQueueDecide)
{
    ScopedTemporaryHome home;
    juce::CriticalSection lock;
    QueueSet queues(lock);
    queues.load({ queueRecord(1), queueRecord(2, true), queueRecord(3, false, closedWindow()) });
    DownloadStatusReader reader(lock, queues);

    struct Case
    {
        const char* name;
        int queueId;
        std::function<void(IdleDownload&)> prepare;
        int expected;
    };
    const std::vector<Case> cases {
        { "waiting", 1, [](IdleDownload&) {}, DownloadStatus::waiting },
        { "finished", 1, [](IdleDownload& d) { for (int i = 0; i < d.info.getChunkCount(); ++i)
                                                   d.info.setChunkBytesDone(i, d.info.getChunkTarget(i)); },
          DownloadStatus::finished },
        { "failed", 2, [](IdleDownload& d) { d.info.setFailure(DownloadInfo::httpError, 500); },
          DownloadStatus::failed },
        { "downloading", 2, [](IdleDownload& d) { d.startThread(); }, DownloadStatus::downloading },
        { "paused", 2, [](IdleDownload& d) { d.info.paused = true; }, DownloadStatus::paused },
        { "queue paused", 2, [](IdleDownload& d) { d.setSchedule(closedWindow()); }, DownloadStatus::queuePaused },
        { "scheduled", 3, [](IdleDownload& d) { d.setSchedule(closedWindow()); }, DownloadStatus::scheduled },
        { "queue scheduled", 3, [](IdleDownload&) {}, DownloadStatus::queueScheduled },
        { "gone queue", 9, [](IdleDownload&) {}, DownloadStatus::waiting },
    };

    juce::OwnedArray<Download> downloads;
    for (const auto& c : cases)
    {
        auto* download = new IdleDownload(idleRecord(home.getFolder(), juce::String(c.name).replaceCharacter(' ', '-'),
                                                     c.queueId));
        c.prepare(*download);
        downloads.add(download);
    }

    const auto statuses = reader.statusesOf(downloads);
    const auto summaries = reader.summariesOf(downloads);
    ASSERT_EQ(statuses.size(), static_cast<int>(cases.size()));
    ASSERT_EQ(summaries.size(), static_cast<int>(cases.size()));
    for (size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(cases[index].name);
        const auto at = static_cast<int>(index);
        EXPECT_EQ(statuses[at].status, cases[index].expected);
        EXPECT_EQ(summaries[at].status, cases[index].expected);
        EXPECT_EQ(statuses[at].info.id, downloads[at]->getInfo().id);
    }
}
