#include "StartStopPass.h"

#include "ManagerPartsTestSupport.h"

#include "ScopedTemporaryHome.h"

#include <set>

namespace
{
class FakeListOwner final : public StartStopPass::Owner
{
public:
    bool hasWorkWaiting(const juce::String& id) override { return busy.count(id) != 0; }
    void wire(Download& download) override { wired.add(download.getInfo().id); }
    void markChanged() override { ++changes; }
    bool isExiting() override { return false; }

    std::set<juce::String> busy;
    juce::StringArray wired;
    int changes = 0;
};

class StartStopPassTest : public ::testing::Test
{
protected:
    StartStopPassTest()
    {
        queues.load({ queueRecord(1) });
    }

    IdleDownload& add(const juce::String& name, int queueId = 1)
    {
        return *static_cast<IdleDownload*>(downloads.add(new IdleDownload(idleRecord(home.getFolder(), name, queueId))));
    }

    static juce::String idOf(Download& download) { return download.getInfo().id; }

    // Three downloads in list order, the top one paused.
    struct Three
    {
        IdleDownload& top;
        IdleDownload& middle;
        IdleDownload& bottom;
    };
    Three threeWithTheTopPaused()
    {
        Three three { add("top.bin"), add("middle.bin"), add("bottom.bin") };
        three.top.info.paused = true;
        return three;
    }

    juce::StringArray runningIds()
    {
        juce::StringArray ids;
        for (auto* download : downloads)
            if (download->isThreadRunning())
                ids.add(idOf(*download));
        return ids;
    }

    void TearDown() override { downloads.clear(); }

    ScopedTemporaryHome home;
    juce::CriticalSection lock;
    juce::OwnedArray<Download> downloads;
    QueueSet queues { lock };
    DownloadStopper stopper { 10000, {} };
    FakeListOwner owner;
    std::atomic<juce::int64> allowed { 1 };
    StartStopPass pass { lock, downloads, queues, stopper, owner, [this] { return allowed.load(); } };
};
}

TEST_F(StartStopPassTest, TheHoldsComeInOrderOfPausedQueuePausedOwnWindowQueueWindow)
{
    queues.load({ queueRecord(2, true), queueRecord(3, false, closedWindow()) });
    using Hold = StartStopPass::Hold;

    struct Case
    {
        const char* name;
        int queueId;
        bool ownPause;
        bool ownWindowClosed;
        Hold expected;
    };
    for (const auto& c : { Case { "free", 1, false, false, Hold::none },
                           Case { "gone queue follows main", 9, false, false, Hold::none },
                           Case { "own pause first", 2, true, true, Hold::paused },
                           Case { "queue pause before own window", 2, false, true, Hold::queuePaused },
                           Case { "own window before queue window", 3, false, true, Hold::ownSchedule },
                           Case { "queue window", 3, false, false, Hold::queueSchedule } })
    {
        SCOPED_TRACE(c.name);
        auto& download = add(juce::String(c.name).replaceCharacter(' ', '-') + ".bin", c.queueId);
        download.info.paused = c.ownPause;
        download.setSchedule(c.ownWindowClosed ? closedWindow() : juce::String());
        EXPECT_EQ(pass.holdOf(download), c.expected);
        EXPECT_EQ(pass.canStart(download), c.expected == Hold::none);
    }
}

TEST_F(StartStopPassTest, FailedOrBusyDownloadsNeverStart)
{
    auto& failed = add("failed.bin");
    failed.info.setFailure(DownloadInfo::httpError, 404);
    auto& busy = add("busy.bin");
    owner.busy.insert(idOf(busy));
    allowed = 5;

    pass.startOneDownload();

    EXPECT_FALSE(pass.canStart(failed));
    EXPECT_FALSE(pass.canStart(busy));
    EXPECT_TRUE(runningIds().isEmpty());
    EXPECT_EQ(owner.changes, 0);
}

TEST_F(StartStopPassTest, DownloadsStartOneAtATimeFromTheTopUpToTheLimit)
{
    const auto three = threeWithTheTopPaused();
    allowed = 2;

    pass.startOneDownload();
    EXPECT_EQ(runningIds(), juce::StringArray(idOf(three.middle)));
    EXPECT_EQ(owner.wired, juce::StringArray(idOf(three.middle))) << "limiters are handed over before the start";
    pass.startOneDownload();
    pass.startOneDownload();
    EXPECT_EQ(runningIds(), juce::StringArray(idOf(three.middle), idOf(three.bottom)));
    EXPECT_EQ(owner.changes, 2);
}

TEST_F(StartStopPassTest, TheLowestRunningGivesWayToTheLimitAndToAWaitingDownloadAbove)
{
    const auto [top, middle, bottom] = threeWithTheTopPaused();
    middle.startThread();
    bottom.startThread();

    allowed = 1;
    pass.enforceConcurrencyLimit();
    EXPECT_EQ(runningIds(), juce::StringArray(idOf(middle))) << "too many run";

    top.info.paused = false;
    pass.enforceConcurrencyLimit();
    EXPECT_TRUE(runningIds().isEmpty()) << "a download above may start";
    pass.startOneDownload();
    EXPECT_EQ(runningIds(), juce::StringArray(idOf(top)));
}

TEST_F(StartStopPassTest, ARunningDownloadThatShouldNotRunIsStopped)
{
    auto& paused = add("paused.bin");
    auto& free = add("free.bin");
    paused.startThread();
    free.startThread();
    paused.info.paused = true;

    pass.stopWhatShouldNotRun();

    EXPECT_EQ(runningIds(), juce::StringArray(idOf(free)));
}
