// Random operations from a second thread against running downloads while the message thread
// polls: run under ASan and TSan, it shows the locking holds up; afterwards the stored rows and
// order agree and every stored count is backed by the file.
#include "ManagerTestSupport.h"

#include <thread>

namespace
{
class CountingListener : public Manager::Listener
{
public:
    void onDownloadComplete(DownloadStatus) override { ++completions; }
    int completions = 0;
};
}

using ManagerStressTest = ManagerFixture;

TEST_F(ManagerStressTest, RandomOperationsFromAnotherThread)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Two", false, 262144);
    std::vector<DownloadInfo> records;
    for (int index = 0; index < 10; ++index)
        records.push_back(trickleRecord("file" + juce::String(index) + ".bin", 1 + index % 2, 150000, 20000000));
    storeDownloads(records);
    const auto elsewhere = home.getFolder().getChildFile("Elsewhere");
    elsewhere.createDirectory();

    auto timing = fastTiming();
    timing.tickMilliseconds = 20;
    timing.saveIntervalMilliseconds = 50;
    start(timing);
    CountingListener listener;
    manager->addListener(&listener);

    juce::StringArray ids;
    for (const auto& record : records)
        ids.add(record.id);

    std::atomic<bool> finished { false };
    std::thread driver([&] {
        juce::Random random(20240601);
        int added = 0;
        std::vector<int> extraQueues;
        const auto until = juce::Time::getMillisecondCounter() + 4000;
        while (juce::Time::getMillisecondCounter() < until)
        {
            const auto id = ids[random.nextInt(ids.size())];
            switch (random.nextInt(20))
            {
                case 0: manager->pauseDownload(id); break;
                case 1: manager->resumeDownload(id); break;
                case 2: manager->resetDownload(id); break;
                case 3: manager->removeDownload(id); break;
                case 4:
                {
                    juce::Array<DownloadInfo> batch;
                    for (int count = 1 + random.nextInt(2); count > 0; --count)
                        batch.add(trickleRecord("added" + juce::String(added++) + ".bin", random.nextInt(4), 150000, 20000000));
                    if (batch.size() == 1)
                        manager->addDownload(batch.getReference(0));
                    else
                        manager->addDownloads(batch);
                    for (const auto& info : batch)
                        ids.add(info.id);
                    break;
                }
                case 5: manager->moveDownloadUp(id); break;
                case 6: manager->moveDownloadDown(id); break;
                case 7: manager->moveDownloadToTop(id); break;
                case 8: manager->moveDownloadToBottom(id); break;
                case 9:
                {
                    if (auto status = manager->findDownloadStatus(id))
                    {
                        status->info.referer = "http://example.test/" + juce::String(random.nextInt(100));
                        status->info.queueId = random.nextInt(4);
                        manager->updateDownload(status->info);
                    }
                    break;
                }
                case 10: manager->setDownloadQueue(id, 1 + random.nextInt(2)); break;
                case 11: manager->setQueuePaused(random.nextInt(3), random.nextBool()); break;
                case 12: manager->setDownloadSpeedLimit(id, random.nextBool() ? -1 : 131072); break;
                case 13: Db::getInstance()->setSetting("max_concurrent_downloads", random.nextInt(6)); break;
                case 14:
                {
                    if (random.nextInt(4) == 0 && !extraQueues.empty())
                    {
                        manager->deleteQueue(extraQueues.back());
                        extraQueues.pop_back();
                    }
                    else
                    {
                        QueueInfo queue;
                        queue.name = manager->getUniqueQueueName(-1);
                        queue.maxDownloadRate = -1;
                        extraQueues.push_back(manager->addQueue(queue).id);
                    }
                    break;
                }
                case 15: manager->setDownloadSchedule(id, random.nextBool() ? closedSchedule() : juce::String()); break;
                case 16: manager->moveDownloadTo(id, elsewhere.getFullPathName()); break;
                case 17: manager->retryDownload(id); break;
                case 18: manager->getQueues(); break;
                default: manager->downloadDestinationExists(id); break;
            }
            juce::Thread::sleep(random.nextInt(4));
        }
        finished = true;
    });

    while (!finished)
    {
        manager->getDownloadsWithStatus();
        manager->getDownloadSummaries();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    driver.join();
    manager->removeListener(&listener);
    manager.reset();

    EXPECT_EQ(countLines("killing thread by force"), 0);
    const auto order = juce::StringArray::fromTokens(Settings::getString("download_order"), ",", "");
    juce::StringArray unique(order);
    unique.removeDuplicates(false);
    EXPECT_EQ(unique.size(), order.size()) << "every id once";

    const auto stored = storedDownloads();
    EXPECT_EQ(stored.size(), static_cast<size_t>(order.size()));
    for (const auto& id : order)
    {
        ASSERT_EQ(stored.count(id), 1u) << id;
        EXPECT_TRUE(countsMatchDisk(stored.at(id))) << id;
    }
}
