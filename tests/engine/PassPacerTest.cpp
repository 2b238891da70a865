#include "PassPacer.h"

#include "FakeClock.h"
#include "ManagerPartsTestSupport.h"

#include "ScopedTemporaryHome.h"

namespace
{
class FakeWorkOwner final : public PassPacer::Owner
{
public:
    bool hasQueuedWork() override { return queuedWork; }

    bool queuedWork = false;
};

constexpr PassPacer::Timing timing { 1000, 60000, 100 };

class PassPacerTest : public ::testing::Test
{
protected:
    IdleDownload& add(const juce::String& name)
    {
        return *static_cast<IdleDownload*>(downloads.add(new IdleDownload(idleRecord(home.getFolder(), name))));
    }

    IdleDownload& addPaused(const juce::String& name)
    {
        auto& download = add(name);
        download.info.paused = true;
        return download;
    }

    // Lets a tick come due and surveys the list for it.
    PassPacer::ListActivity tickNow()
    {
        clock.advance(timing.tickMilliseconds);
        EXPECT_TRUE(pacer.isTickDue());
        const auto activity = pacer.surveyForTick();
        pacer.tickDone();
        return activity;
    }

    void TearDown() override { downloads.clear(); }

    ScopedTemporaryHome home;
    juce::CriticalSection lock;
    juce::OwnedArray<Download> downloads;
    FakeWorkOwner owner;
    FakeClock clock;
    PassPacer pacer { lock, downloads, owner, timing, clock };
};
}

TEST_F(PassPacerTest, TheSurveySaysWhetherADownloadRunsMayStartOrNeither)
{
    using Activity = PassPacer::ListActivity;
    struct Case
    {
        const char* name;
        std::function<void(IdleDownload&)> make;
        Activity expected;
    };
    const Case cases[] = {
        { "waiting", [](IdleDownload&) {}, Activity::waiting },
        { "paused", [](IdleDownload& d) { d.info.paused = true; }, Activity::quiet },
        { "failed", [](IdleDownload& d) { d.info.error = DownloadInfo::httpError; }, Activity::quiet },
        { "finished", [](IdleDownload& d) {
              for (int index = 0; index < d.info.getChunkCount(); ++index)
                  d.info.setChunkBytesDone(index, d.info.getChunkTarget(index));
          }, Activity::quiet },
        { "running", [](IdleDownload& d) { d.startThread(); }, Activity::running },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        addPaused("before.bin"); // a quiet download ahead changes nothing
        testCase.make(add(juce::String(testCase.name) + ".bin"));
        pacer.countChange(); // every case is a new list
        EXPECT_EQ(tickNow(), testCase.expected);
        downloads.clear();
    }
    EXPECT_EQ(tickNow(), Activity::quiet) << "an empty list";
}

TEST_F(PassPacerTest, AQuietListIsNotWalkedAgainUntilAChangeIsCounted)
{
    auto& download = addPaused("a.bin");
    pacer.start();
    ASSERT_EQ(tickNow(), PassPacer::ListActivity::quiet);

    // Resumed behind the pacer's back: the walk is skipped, so it goes unseen.
    download.info.paused = false;
    EXPECT_EQ(tickNow(), PassPacer::ListActivity::quiet);

    pacer.countChange();
    EXPECT_EQ(tickNow(), PassPacer::ListActivity::waiting);
    // A list that is not quiet is walked at every tick.
    download.info.paused = true;
    EXPECT_EQ(tickNow(), PassPacer::ListActivity::quiet);
}

TEST_F(PassPacerTest, TheNextPassComesSoonWhileADownloadRunsOrWorkWaitsElseAtTheNextTick)
{
    auto& download = addPaused("a.bin");
    pacer.start();
    EXPECT_EQ(pacer.millisecondsToNextPass(), timing.tickMilliseconds);
    clock.advance(400);
    EXPECT_EQ(pacer.millisecondsToNextPass(), 600) << "the rest of the tick";
    clock.advance(1000);
    EXPECT_EQ(pacer.millisecondsToNextPass(), 1) << "an overdue tick comes at once";

    owner.queuedWork = true;
    EXPECT_EQ(pacer.millisecondsToNextPass(), timing.passMilliseconds);
    owner.queuedWork = false;

    download.info.paused = false;
    pacer.countChange();
    ASSERT_EQ(tickNow(), PassPacer::ListActivity::waiting);
    EXPECT_EQ(pacer.millisecondsToNextPass(), timing.tickMilliseconds) << "a waiting download starts at a tick";

    download.startThread();
    pacer.countChange();
    ASSERT_EQ(tickNow(), PassPacer::ListActivity::running);
    EXPECT_EQ(pacer.millisecondsToNextPass(), timing.passMilliseconds);
}

TEST_F(PassPacerTest, TicksAndSavesComeDueOnceAnInterval)
{
    pacer.start();
    clock.advance(timing.tickMilliseconds - 1);
    EXPECT_FALSE(pacer.isTickDue());
    clock.advance(1);
    EXPECT_TRUE(pacer.isTickDue());
    pacer.tickDone();
    EXPECT_FALSE(pacer.isTickDue()) << "the next tick counts from the end of this one";

    clock.advance(timing.saveIntervalMilliseconds - 1 - timing.tickMilliseconds);
    EXPECT_FALSE(pacer.takeDueSave());
    clock.advance(1);
    EXPECT_TRUE(pacer.takeDueSave());
    EXPECT_FALSE(pacer.takeDueSave()) << "taken once";
    clock.advance(timing.saveIntervalMilliseconds);
    EXPECT_TRUE(pacer.takeDueSave());
}
