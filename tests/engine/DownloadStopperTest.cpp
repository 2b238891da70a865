#include "DownloadStopper.h"

#include "ManagerPartsTestSupport.h"

#include "LogCapture.h"
#include "ScopedTemporaryHome.h"

#include <vector>

namespace
{
class DownloadStopperTest : public ::testing::Test
{
protected:
    IdleDownload& started(const juce::String& name, bool stubborn = false)
    {
        downloads.push_back(std::make_unique<IdleDownload>(idleRecord(home.getFolder(), name)));
        auto& download = *downloads.back();
        download.stubborn = stubborn;
        download.startThread();
        return download;
    }

    int linesWith(const juce::String& text) const
    {
        int count = 0;
        for (const auto& line : log.getLines())
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    ScopedTemporaryHome home;
    LogCapture log;
    std::vector<std::unique_ptr<IdleDownload>> downloads;
};
}

TEST_F(DownloadStopperTest, StopsARunningDownloadAndLeavesOneThatIsNotRunningAlone)
{
    DownloadStopper stopper(10000, {});
    auto& running = started("running.bin");
    IdleDownload notStarted(idleRecord(home.getFolder(), "idle.bin"));

    EXPECT_TRUE(stopper.stop(running, "Test"));
    EXPECT_FALSE(running.isThreadRunning());
    EXPECT_TRUE(stopper.stop(notStarted, "Other"));
    EXPECT_EQ(linesWith("(Test)"), 1);
    EXPECT_EQ(linesWith("(Other)"), 0) << "a download that does not run needs no stop";
}

TEST_F(DownloadStopperTest, StopsTogetherWithinOneBoundAndReturnsThoseStillRunning)
{
    constexpr int bound = 1000;
    DownloadStopper stopper(bound, {});
    auto& willing = started("willing.bin");
    juce::Array<Download*> candidates { &willing };
    for (int index = 0; index < 4; ++index)
        candidates.add(&started("stubborn" + juce::String(index) + ".bin", true));

    const auto before = std::chrono::steady_clock::now();
    const auto stillRunning = stopper.stopTogether(candidates, "Together");
    const auto elapsed = std::chrono::steady_clock::now() - before;

    EXPECT_FALSE(willing.isThreadRunning());
    EXPECT_EQ(stillRunning.size(), 4);
    EXPECT_FALSE(stillRunning.contains(&willing));
    EXPECT_EQ(linesWith("(Together)"), 5);
    // One after another, the four would take four bounds.
    EXPECT_LT(elapsed, std::chrono::milliseconds(3 * bound)) << "the stops did not share one bound";
}

TEST_F(DownloadStopperTest, GivingUpEndsTheWaitBeforeTheBound)
{
    DownloadStopper stopper(60000, [] { return true; });
    auto& stubborn = started("stubborn.bin", true);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(stopper.stop(stubborn, "Leaving"));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_TRUE(stubborn.isThreadRunning());
}
