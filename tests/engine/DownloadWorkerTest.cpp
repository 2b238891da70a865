// The download object around its run: ids, rate, limits, schedule and reset.
#include "DownloadTestSupport.h"
#include "FakeClock.h"
#include "RateMeter.h"

TEST(RateMeter, MeanOfTheLastFiveSamplesOfAtLeastOneSampleLength)
{
    RateMeter meter(1000);
    meter.reset(0);
    meter.addBytes(500, 500);
    EXPECT_EQ(meter.getRate(), 0.0) << "no sample before a sample length has passed";

    meter.addBytes(500, 1000); // 1000 bytes in 1 s
    EXPECT_DOUBLE_EQ(meter.getRate(), 1000.0);

    meter.addBytes(4000, 3000); // 4000 bytes in 2 s
    EXPECT_DOUBLE_EQ(meter.getRate(), 1500.0);

    for (int second = 4; second <= 8; ++second)
        meter.addBytes(100, second * 1000);
    EXPECT_DOUBLE_EQ(meter.getRate(), 100.0) << "only the last five samples count";

    meter.reset(9000);
    EXPECT_EQ(meter.getRate(), 0.0);
}

namespace
{
// Moves a fake clock on by step milliseconds about every millisecond while it exists.
class ClockMover
{
public:
    ClockMover(FakeClock& clock, int64_t step)
        : thread([this, &clock, step] {
              while (moving)
              {
                  clock.advance(step);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }

    ~ClockMover()
    {
        moving = false;
        thread.join();
    }

private:
    std::atomic<bool> moving { true };
    std::thread thread;
};
}

using DownloadWorkerTest = DownloadFixture;

TEST_F(DownloadWorkerTest, IdsAndThreadName)
{
    auto download = makeDownload(probedRecord(server.url("/none")));
    EXPECT_EQ(download->getThreadName(), "KEL_Download: " + download->getInfo().id);

    const auto before = download->getId();
    EXPECT_EQ(before.length(), 6);
    EXPECT_TRUE(before.endsWith(":")) << "no run id before the first run";

    download->writeLog("hello");
    EXPECT_TRUE(logContains("[" + before + "] hello"));

    server.serveStatus("/none", 404);
    ASSERT_TRUE(runToEnd(*download));
    const auto after = download->getId();
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_EQ(after.length(), 11);
}

TEST_F(DownloadWorkerTest, RateWhileRunningAndLimitsFedAndLogged)
{
    TestHttpServer::File file;
    file.size = 200000;
    file.bytesPerSecond = 400000;
    server.serveFile("/file.bin", file);

    // The queue's limiter runs on a clock the test moves: while it stands still, the limiter
    // holds the transfer after its first block.
    FakeClock queueClock;
    auto queueLimit = std::make_shared<SpeedLimit>(queueClock);
    queueLimit->setLimit(131072);
    auto globalLimit = std::make_shared<SpeedLimit>();

    auto record = knownRecord(server.url("/file.bin"), 200000, 200000);
    record.maxDownloadRate = 100 * 1048576;
    auto download = makeDownload(record);
    download->setQueueSpeedLimit(queueLimit);
    download->setGlobalSpeedLimit(globalLimit);
    EXPECT_EQ(download->getDownloadRate(), 0.0);

    download->startThread();
    ASSERT_TRUE(eventually([&] { return download->getInfo().getBytesDone() > 0; }));
    const auto held = download->getInfo().getBytesDone();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(download->getInfo().getBytesDone(), held) << "the queue's limiter holds the transfer";
    EXPECT_LT(held, 200000);
    EXPECT_GT(queueLimit->getDelayMilliseconds(), 0) << "the queue's limiter was fed";

    // The chunk holds its limiters: the queue's may go away meanwhile without harm.
    queueLimit.reset();
    bool completed = false;
    {
        const ClockMover mover(queueClock, 10);
        EXPECT_TRUE(eventually([&] { return download->getDownloadRate() > 0.0; }));
        completed = saver.waitForCompletions(1, runTimeout);
    }
    ASSERT_TRUE(completed);
    download->waitForThreadToExit(5000);

    EXPECT_TRUE(download->isFinished());
    EXPECT_EQ(download->getDownloadRate(), 0.0) << "no rate once the thread has ended";
    EXPECT_TRUE(logContains("Download Speed Limit (100 MB/s)"));
    EXPECT_TRUE(logContains("Queue Speed Limit (128 KB/s)"));
    EXPECT_FALSE(logContains("Global Speed Limit")) << "a limiter without a limit is not logged";
}

TEST_F(DownloadWorkerTest, RunningTransfersTakeTheNewQueueLimiterWithinAPass)
{
    TestHttpServer::File file;
    file.size = 4000000;
    file.bytesPerSecond = 400000;
    server.serveFile("/file.bin", file);

    auto download = makeDownload(knownRecord(server.url("/file.bin"), file.size, file.size / 2));
    download->setQueueSpeedLimit(std::make_shared<SpeedLimit>());
    download->startThread();
    // Both chunks run before the move, so no transfer that starts later can pick up the new
    // limiter when it starts.
    ASSERT_TRUE(eventually([&] { return logContains("Starting new chunk (chunk=1)"); }));

    // Moved into a queue whose limiter runs on a clock that stands still: once the running
    // transfers feed it, it holds them until the clock moves.
    FakeClock queueClock;
    auto moved = std::make_shared<SpeedLimit>(queueClock);
    moved->setLimit(131072);
    download->setQueueSpeedLimit(moved);
    EXPECT_TRUE(eventually([&] { return moved->getDelayMilliseconds() > 0; }))
        << "the running transfers feed the queue's limiter they were moved to";
    EXPECT_FALSE(download->isFinished());

    bool completed = false;
    {
        const ClockMover mover(queueClock, 100);
        completed = saver.waitForCompletions(1, runTimeout);
    }
    ASSERT_TRUE(completed);
    download->waitForThreadToExit(5000);
    EXPECT_TRUE(download->isFinished());
    EXPECT_TRUE(BytePattern::fileMatches(download->getInfo().destination.toStdString(), file.size));
}

TEST_F(DownloadWorkerTest, ScheduleAndResetBetweenRuns)
{
    TestHttpServer::File file;
    file.size = 100000;
    server.serveFile("/file.bin", file);

    auto download = makeDownload(probedRecord(server.url("/file.bin")));
    download->setSchedule("1,0,0,0,0,0,0,0,100,200");
    {
        const juce::ScopedLock lock(download->infoLock);
        EXPECT_EQ(download->info.schedule, "1,0,0,0,0,0,0,0,100,200");
        EXPECT_TRUE(download->schedule.enabled);
        EXPECT_TRUE(download->schedule.isEnabledAndNotInPeriod()) << "no day is on";
    }

    ASSERT_TRUE(runToEnd(*download));
    const auto finished = download->getInfo();
    ASSERT_TRUE(download->isFinished());

    const auto savesBefore = saver.getSaved().size();
    download->reset();
    const auto reset = download->getInfo();
    EXPECT_TRUE(reset.needsInfo);
    EXPECT_EQ(reset.error, DownloadInfo::noError);
    EXPECT_EQ(reset.getBytesDone(), 0);
    EXPECT_FALSE(juce::File(finished.destination).exists());
    EXPECT_FALSE(download->isFinished());
    EXPECT_EQ(saver.getSaved().size(), savesBefore + 1) << "a reset is stored";

    // Run again: the probe picks the same, now free, name.
    ASSERT_TRUE(runToEnd(*download));
    EXPECT_TRUE(download->isFinished());
    EXPECT_EQ(download->getInfo().destination, finished.destination);
}

TEST_F(DownloadWorkerTest, ResetDoesNothingWhileRunning)
{
    TestHttpServer::File file;
    file.size = 1000000;
    file.stallAfterBytes = 100000;
    server.serveFile("/file.bin", file);

    auto download = makeDownload(knownRecord(server.url("/file.bin"), 1000000, 1000000));
    download->startThread();
    ASSERT_TRUE(eventually([&] { return download->getInfo().getBytesDone() > 0; }));

    download->reset();
    EXPECT_FALSE(download->getInfo().needsInfo);
    EXPECT_GT(download->getInfo().getBytesDone(), 0);
    EXPECT_TRUE(juce::File(download->getInfo().destination).exists());
    download->stopThread(3000);
}

TEST_F(DownloadWorkerTest, LoggedLinksHideTheirCredentials)
{
    server.serveStatus("/secret", 404);
    const auto url = "http://user:hunter2@127.0.0.1:" + std::to_string(server.getPort()) + "/secret";
    auto download = makeDownload(probedRecord(url));
    ASSERT_TRUE(runToEnd(*download));

    EXPECT_TRUE(logContains("Requesting info for "));
    for (const auto& line : log.getLines())
        EXPECT_FALSE(line.contains("hunter2")) << line;
}
