#include "PassDuties.h"

#include "FakeClock.h"
#include "ManagerPartsTestSupport.h"

#include "LogCapture.h"
#include "ScopedTemporaryHome.h"

#include <stdexcept>

namespace
{
class NoQueuedWork final : public PassPacer::Owner
{
public:
    bool hasQueuedWork() override { return false; }
};

constexpr PassPacer::Timing timing { 1000, 5000, 100 };

// Records which of the manager's steps the duties call, in order.
class PassDutiesTest : public ::testing::Test
{
protected:
    PassDutiesTest() { pacer.start(); }

    PassDuties::Steps recordingSteps()
    {
        const auto step = [this](const char* name) { return [this, name] { called.add(name); }; };
        PassDuties::Steps steps;
        steps.runRequestedUpdateCheck = step("update check");
        steps.carryOutResets = step("resets");
        steps.carryOutRemovals = step("removals");
        steps.retryRowDeletes = step("row deletes");
        steps.restoreMainQueue = step("main queue");
        steps.stopWhatShouldNotRun = step("stopping");
        steps.enforceConcurrencyLimit = step("limit");
        steps.startOneDownload = step("starting");
        steps.saveDownloads = [this](bool onlyRunning) { called.add(onlyRunning ? "save running" : "save all"); };
        steps.hasMainQueue = [this] { return mainQueue; };
        steps.hasQueuedWork = [this] { return queuedWork; };
        steps.isExiting = [this] { return exiting; };
        steps.listedDownloads = [this] { return juce::Array<Download*>(downloads.begin(), downloads.size()); };
        return steps;
    }

    IdleDownload& add(const juce::String& name)
    {
        return *static_cast<IdleDownload*>(downloads.add(new IdleDownload(idleRecord(home.getFolder(), name))));
    }

    juce::StringArray passAfter(int milliseconds)
    {
        called.clear();
        clock.advance(milliseconds);
        duties.pass();
        return called;
    }

    void TearDown() override { downloads.clear(); }

    ScopedTemporaryHome home;
    LogCapture log;
    juce::CriticalSection lock;
    juce::OwnedArray<Download> downloads;
    NoQueuedWork pacerOwner;
    FakeClock clock;
    PassPacer pacer { lock, downloads, pacerOwner, timing, clock };
    DownloadStopper stopper { 300, {} };
    std::shared_ptr<SpeedLimit> globalLimit = std::make_shared<SpeedLimit>();
    int limitSetting = 0;
    bool mainQueue = true;
    bool queuedWork = false;
    bool exiting = false;
    juce::StringArray called;
    PassDuties duties { recordingSteps(), pacer, stopper, globalLimit, [this] { return limitSetting; } };
};

const juce::StringArray everyPass { "update check", "resets", "removals" };
const juce::StringArray tickThenQueuedWork { "update check", "main queue", "stopping", "limit", "starting",
                                             "row deletes", "resets", "removals" };
}

TEST_F(PassDutiesTest, ATickComesOnlyWhenDueAndWalksTheListInItsOrder)
{
    add("waiting.bin");
    EXPECT_EQ(passAfter(timing.tickMilliseconds - 1), everyPass);
    EXPECT_EQ(passAfter(1), tickThenQueuedWork);
    EXPECT_EQ(passAfter(timing.passMilliseconds), everyPass) << "the next tick is a tick away";

    exiting = true;
    EXPECT_FALSE(passAfter(timing.tickMilliseconds).contains("starting")) << "nothing starts on the way out";
}

TEST_F(PassDutiesTest, AQuietListSkipsTheTickUnlessWorkWaitsOrTheMainQueueIsMissing)
{
    add("paused.bin").info.paused = true;
    struct Case
    {
        const char* name;
        bool queuedWork;
        bool mainQueue;
        bool ticks;
    };
    const Case cases[] = {
        { "quiet", false, true, false },
        { "work waits", true, true, true },
        { "main queue missing", false, false, true },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        queuedWork = testCase.queuedWork;
        mainQueue = testCase.mainQueue;
        EXPECT_EQ(passAfter(timing.tickMilliseconds), testCase.ticks ? tickThenQueuedWork : everyPass);
    }
}

TEST_F(PassDutiesTest, RunningDownloadsAreSavedOnceASaveInterval)
{
    add("waiting.bin");
    int saves = 0;
    for (int elapsed = 0; elapsed < 3 * timing.saveIntervalMilliseconds; elapsed += timing.tickMilliseconds)
        saves += passAfter(timing.tickMilliseconds).contains("save running") ? 1 : 0;
    EXPECT_EQ(saves, 3);
}

TEST_F(PassDutiesTest, EveryPassTheProgramWideLimitFollowsItsSetting)
{
    limitSetting = 65536;
    passAfter(1);
    EXPECT_EQ(globalLimit->getLimit(), 65536);
    limitSetting = 0;
    passAfter(1);
    EXPECT_LE(globalLimit->getLimit(), 0);
}

TEST_F(PassDutiesTest, AFailingStepIsLoggedAndTheRestOfThePassRuns)
{
    auto steps = recordingSteps();
    steps.carryOutResets = [] { throw std::runtime_error("disk gone"); };
    steps.stopWhatShouldNotRun = [] { throw 42; };
    PassDuties failing { steps, pacer, stopper, globalLimit, [] { return 4096; } };
    add("waiting.bin");

    clock.advance(timing.tickMilliseconds);
    failing.pass();

    EXPECT_EQ(called, juce::StringArray({ "update check", "main queue", "limit", "starting", "row deletes", "removals" }));
    EXPECT_EQ(globalLimit->getLimit(), 4096);
    const auto lines = log.getLines().joinIntoString("\n");
    EXPECT_TRUE(lines.contains("Manager (resets): disk gone")) << lines;
    EXPECT_TRUE(lines.contains("Manager (stopping): unknown error")) << lines;
}

TEST_F(PassDutiesTest, ShutDownStopsEveryDownloadTogetherThenSavesThemAll)
{
    auto& first = add("first.bin");
    auto& second = add("second.bin");
    auto& stubborn = add("stubborn.bin");
    add("idle.bin");
    stubborn.stubborn = true;
    for (auto* download : { &first, &second, &stubborn })
        download->startThread();

    duties.shutDown();

    EXPECT_FALSE(first.isThreadRunning());
    EXPECT_FALSE(second.isThreadRunning());
    EXPECT_EQ(called, juce::StringArray({ "row deletes", "save all" }));
    const auto lines = log.getLines();
    int notStopped = 0;
    for (const auto& line : lines)
        notStopped += line.contains("did not stop within 300 ms") ? 1 : 0;
    EXPECT_EQ(notStopped, 1) << "only the stubborn one: " << lines.joinIntoString("\n");
    EXPECT_TRUE(lines.joinIntoString("\n").contains(stubborn.getId()));
    stubborn.release();
}
