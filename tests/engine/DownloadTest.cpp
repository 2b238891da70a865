// The download worker against a local server: chunked transfers, resuming, stopping and the
// failures of the first run.
#include "DownloadTestSupport.h"

#include "KelVersion.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
constexpr juce::int64 mebibyte = 1048576;

TestHttpServer::File patternFile(juce::int64 size)
{
    TestHttpServer::File file;
    file.size = size;
    return file;
}

// The most transfers the log shows running at once.
int mostChunksAtOnce(const juce::StringArray& lines)
{
    int running = 0;
    int most = 0;
    for (const auto& line : lines)
    {
        if (line.contains("Starting new chunk"))
            most = std::max(most, ++running);
        else if (line.contains("Chunk finished") || line.contains("Chunk failed") || line.contains("has timed out")
                 || line.contains("Stopping chunk by force"))
            --running;
    }
    return most;
}

std::vector<std::string> rangesOf(const std::vector<TestHttpServer::Request>& requests)
{
    std::vector<std::string> ranges;
    for (const auto& request : requests)
        ranges.push_back(request.range);
    return ranges;
}
}

using DownloadTest = DownloadFixture;

TEST_F(DownloadTest, TenMebibytesInEightMebibyteChunksAreTwoRangesAndByteExact)
{
    server.serveFile("/big.bin", patternFile(10 * mebibyte));
    auto download = makeDownload(probedRecord(server.url("/big.bin")));

    ASSERT_TRUE(runToEnd(*download));

    const auto info = download->getInfo();
    EXPECT_TRUE(download->isFinished());
    EXPECT_EQ(info.error, DownloadInfo::noError);
    EXPECT_EQ(info.length, 10 * mebibyte);
    EXPECT_EQ(info.chunkSize, 8 * mebibyte);
    EXPECT_EQ(info.destination, folder().getChildFile("big.bin").getFullPathName());
    EXPECT_TRUE(BytePattern::fileMatches(info.destination.toStdString(), 10 * mebibyte));

    // The probe asks for no range; then exactly the two chunks, each once.
    auto ranges = rangesOf(server.getRequestsFor("/big.bin"));
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::string> { "", "bytes=0-8388607", "bytes=8388608-10485759" }));

    // Probe and chunks alike name the program; some servers refuse requests that name nobody.
    for (const auto& request : server.getRequestsFor("/big.bin"))
        EXPECT_EQ(request.userAgent, "kel/" + std::to_string(kel::currentVersion)) << request.range;

    EXPECT_TRUE(logContains("Finished downloading " + info.destination));
    EXPECT_FALSE(saver.getSaved().empty());
    EXPECT_FALSE(saver.getSaved().front().needsInfo) << "the probed record is stored before the transfer";
}

TEST_F(DownloadTest, StopKeepsOnlyDurableCountsAndResumeContinuesFromThemByteExact)
{
    constexpr juce::int64 size = 1000000;
    constexpr juce::int64 chunkSize = 250000;
    // Every reply stops after 60000 bytes until the client goes away: the download gets stuck
    // part-way in each of its chunks.
    auto stuck = patternFile(size);
    stuck.stallAfterBytes = 60000;
    server.serveFile("/slow.bin", stuck);

    auto record = knownRecord(server.url("/slow.bin"), size, chunkSize);
    auto first = makeDownload(record);
    first->startThread();

    // While it runs, every count the record shows is already in the file.
    ASSERT_TRUE(eventually([&] {
        const auto info = first->getInfo();
        EXPECT_TRUE(countsMatchDisk(info));
        return info.getBytesDone() >= 3 * 60000;
    }));

    EXPECT_TRUE(first->stopThread(3000));
    EXPECT_TRUE(logContains("Stopping chunk by force (chunk=0)"));
    EXPECT_FALSE(logContains("Finished downloading"));
    EXPECT_FALSE(logContains("Failed to download"));

    const auto stopped = first->getInfo();
    EXPECT_TRUE(countsMatchDisk(stopped));
    EXPECT_FALSE(first->isFinished());
    EXPECT_EQ(stopped.error, DownloadInfo::noError);
    first.reset();

    // A new object from the stored record, as after a restart of the program, at full speed.
    server.serveFile("/slow.bin", patternFile(size));
    server.clearLog();
    auto second = makeDownload(stopped);
    ASSERT_TRUE(runToEnd(*second));

    EXPECT_TRUE(second->isFinished());
    EXPECT_TRUE(BytePattern::fileMatches(stopped.destination.toStdString(), size));

    std::vector<std::string> expected;
    for (int index = 0; index < stopped.getChunkCount(); ++index)
        if (stopped.isChunkIncomplete(index))
            expected.push_back("bytes=" + stopped.getRangeText(index).toStdString());
    auto ranges = rangesOf(server.getRequestsFor("/slow.bin"));
    std::sort(ranges.begin(), ranges.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ranges, expected) << "only what is missing is asked for";
}

TEST_F(DownloadTest, ConnectionsOpenOneByOneUpToTheLimit)
{
    constexpr juce::int64 size = 800000;
    auto file = patternFile(size);
    file.bytesPerSecond = 1600000;
    server.serveFile("/file.bin", file);

    settings.maxConnections = 2;
    auto limited = makeDownload(knownRecord(server.url("/file.bin"), size, 100000, "two.bin"));
    ASSERT_TRUE(runToEnd(*limited));
    EXPECT_TRUE(limited->isFinished());
    EXPECT_EQ(mostChunksAtOnce(log.getLines()), 2);
    EXPECT_EQ(server.getRequestsFor("/file.bin").size(), 8u);

    // A limit below one (a text that is no number reads as 0) still lets one transfer run.
    const auto linesBefore = log.getLines().size();
    settings.maxConnections = 0;
    auto single = makeDownload(knownRecord(server.url("/file.bin"), size, 100000, "one.bin"));
    ASSERT_TRUE(runToEnd(*single));
    EXPECT_TRUE(single->isFinished());
    auto lines = log.getLines();
    lines.removeRange(0, linesBefore);
    EXPECT_EQ(mostChunksAtOnce(lines), 1);
    EXPECT_TRUE(BytePattern::fileMatches(single->getInfo().destination.toStdString(), size));
}

TEST_F(DownloadTest, FirstRunFailures)
{
    TestHttpServer closed;
    closed.stop();
    server.serveStatus("/missing", 404);

    struct Case
    {
        const char* name;
        std::string url;
        bool probe;
        int httpCode;
        std::vector<juce::String> lines;
        bool closingLine;
    };
    const Case cases[] = {
        { "probe 404", server.url("/missing"), true, 404, { "Unable to load download info, exiting" }, false },
        { "probe refused", closed.url("/file"), true, 0, { "Unable to load download info, exiting" }, false },
        { "ftp probe refused", "ftp://127.0.0.1:" + std::to_string(closed.getPort()) + "/file", true, 0,
          { "Unable to load download info, exiting" }, false },
        { "other scheme", "file:///etc/hostname", true, 0, { "Unable to load download info, exiting" }, false },
        { "first chunk 404", server.url("/missing"), false, 404, { "Download failed with (http code=404)" }, true },
        { "first chunk refused", closed.url("/file"), false, 0, { "Download failed" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto record = c.probe ? probedRecord(c.url) : knownRecord(c.url, 1000, 1000, c.name);
        auto download = makeDownload(record);
        ASSERT_TRUE(runToEnd(*download));

        const auto info = download->getInfo();
        EXPECT_EQ(info.error, DownloadInfo::httpError);
        EXPECT_EQ(info.httpErrorCode, c.httpCode);
        EXPECT_FALSE(download->isFinished());
        EXPECT_EQ(info.needsInfo, c.probe) << "a failed probe is tried again next time";
        for (const auto& line : c.lines)
            EXPECT_TRUE(logContains(line)) << line;
        EXPECT_EQ(logContains("Failed to download " + info.destination), c.closingLine);
        EXPECT_FALSE(logContains("Finished downloading"));
    }
}

TEST_F(DownloadTest, LaterFailureBacksOffAndRetriesFromTheCount)
{
    LogOnFailure logOnFailure(*this);
    constexpr juce::int64 size = 300000;
    auto file = patternFile(size);
    file.failRangedRequest = 2;
    server.serveFile("/file.bin", file);

    auto timing = fastDownloadTiming();
    timing.failureBackoffMilliseconds = 300;
    auto download = makeDownload(knownRecord(server.url("/file.bin"), size, 100000), timing);
    ASSERT_TRUE(runToEnd(*download));

    EXPECT_TRUE(download->isFinished());
    // The second ranged request to arrive fails; which chunk sent it depends on how the
    // connections raced, but it is never the first.
    EXPECT_TRUE(logContains("Chunk failed with HTTP code 503 (chunk="));
    EXPECT_FALSE(logContains("Chunk failed with HTTP code 503 (chunk=0)"));
    EXPECT_TRUE(BytePattern::fileMatches(download->getInfo().destination.toStdString(), size));
}

TEST_F(DownloadTest, StalledTransferTimesOutAndStartsAgain)
{
    constexpr juce::int64 size = 300000;
    auto file = patternFile(size);
    file.stallAfterBytes = 120000;
    server.serveFile("/file.bin", file);
    settings.dataTimeoutMilliseconds = 300;

    auto download = makeDownload(knownRecord(server.url("/file.bin"), size, size));
    ASSERT_TRUE(runToEnd(*download));

    EXPECT_TRUE(logContains("Chunk 0 has timed out, stopping"));
    EXPECT_TRUE(download->isFinished());
    EXPECT_TRUE(BytePattern::fileMatches(download->getInfo().destination.toStdString(), size));
}

TEST_F(DownloadTest, StopIsQuickInEveryWait)
{
    auto stalled = patternFile(1000000);
    stalled.stallAfterBytes = 0;
    server.serveFile("/stall-before-body", stalled);
    server.serveFile("/plain", patternFile(1000000));

    struct Case
    {
        const char* name;
        DownloadInfo record;
        int ownLimit; // bytes per second, -1 for none
    };
    const Case cases[] = {
        { "probe waiting for the body", probedRecord(server.url("/stall-before-body")), -1 },
        { "transfer waiting for data", knownRecord(server.url("/stall-before-body"), 1000000, 1000000, "a.bin"), -1 },
        { "speed limit sleeping", knownRecord(server.url("/plain"), 1000000, 1000000, "b.bin"), 20000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DownloadInfo record(c.record);
        record.maxDownloadRate = c.ownLimit;
        auto download = makeDownload(record);
        const int before = saver.getCompletions();
        download->startThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));

        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(download->stopThread(3000));
        // Far below the manager's bound of 3000 ms, even on a loaded machine or under a sanitizer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_EQ(saver.getCompletions(), before + 1) << "the listeners hear of every end";
        EXPECT_EQ(download->getInfo().error, DownloadInfo::noError);

        // A stop during the probe leaves the record as it was and creates no file.
        if (c.record.needsInfo)
        {
            EXPECT_TRUE(download->getInfo().needsInfo);
            EXPECT_EQ(download->getInfo().destination, c.record.destination);
            EXPECT_EQ(folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        }
    }
}

TEST_F(DownloadTest, RedirectToAnotherHostKeepsTheCookieAtHome)
{
    TestHttpServer away("127.0.0.2");
    away.serveFile("/file.bin", patternFile(200000));
    server.serveRedirect("/start", away.url("/file.bin"));

    auto record = probedRecord(server.url("/start"));
    record.headers.set("Cookie", "session=abc");
    record.referer = "https://referrer.example/page";
    auto download = makeDownload(record);
    ASSERT_TRUE(runToEnd(*download));

    EXPECT_TRUE(download->isFinished());
    EXPECT_TRUE(BytePattern::fileMatches(download->getInfo().destination.toStdString(), 200000));

    const auto home = server.getRequests();
    ASSERT_FALSE(home.empty());
    for (const auto& request : home)
    {
        EXPECT_EQ(request.cookie, "session=abc");
        EXPECT_EQ(request.referer, "https://referrer.example/page");
    }
    ASSERT_FALSE(away.getRequests().empty());
    for (const auto& request : away.getRequests())
        EXPECT_EQ(request.cookie, "") << "another host never receives the cookie";
}

TEST_F(DownloadTest, CredentialsAndAuthorisationFailure)
{
    auto guarded = patternFile(50000);
    guarded.requiredCredentials = "user:pa:ss";
    server.serveFile("/guarded.bin", guarded);

    auto without = makeDownload(probedRecord(server.url("/guarded.bin")));
    ASSERT_TRUE(runToEnd(*without));
    EXPECT_EQ(without->getInfo().error, DownloadInfo::httpError);
    EXPECT_EQ(without->getInfo().httpErrorCode, 401);

    auto record = probedRecord(server.url("/guarded.bin"));
    record.username = "user";
    record.password = "pa:ss";
    auto with = makeDownload(record);
    ASSERT_TRUE(runToEnd(*with));
    EXPECT_TRUE(with->isFinished());
    EXPECT_TRUE(BytePattern::fileMatches(with->getInfo().destination.toStdString(), 50000));
}

TEST_F(DownloadTest, FailedWriteEndsAsCantWriteToDestination)
{
    server.serveFile("/file.bin", patternFile(100000));

    // Every write to this device fails with "no space left".
    auto full = knownRecord(server.url("/file.bin"), 100000, 100000);
    full.destination = "/dev/full";
    auto download = makeDownload(full);
    ASSERT_TRUE(runToEnd(*download));
    EXPECT_EQ(download->getInfo().error, DownloadInfo::cantWriteToDestination);
    EXPECT_FALSE(download->isFinished());
    EXPECT_TRUE(logContains("Failed to download /dev/full"));
    EXPECT_TRUE(juce::File("/dev/full").exists());

    // A destination that is a symbolic link is never followed.
    const auto target = folder().getChildFile("target.bin");
    target.replaceWithText("keep me");
    const auto link = folder().getChildFile("link.bin");
    ASSERT_TRUE(target.createSymbolicLink(link, true));
    auto linked = makeDownload(knownRecord(server.url("/file.bin"), 100000, 100000, "link.bin"));
    ASSERT_TRUE(runToEnd(*linked));
    EXPECT_EQ(linked->getInfo().error, DownloadInfo::cantWriteToDestination);
    EXPECT_EQ(target.loadFileAsString(), "keep me");
}

TEST_F(DownloadTest, StreamOfUnknownLengthStartsAgainFromAnEmptyFile)
{
    auto longFirst = patternFile(300000);
    longFirst.chunked = true;
    longFirst.closeAfterBytes = 200000;
    server.serveFile("/stream", longFirst);

    auto timing = fastDownloadTiming();
    timing.failureBackoffMilliseconds = 400;
    auto download = makeDownload(probedRecord(server.url("/stream")), timing);
    download->startThread();

    // After the first attempt broke off, the server's file becomes shorter than what was written.
    ASSERT_TRUE(eventually([&] { return logContains("Chunk failed (chunk=0)"); }));
    auto shorter = patternFile(100000);
    shorter.chunked = true;
    server.serveFile("/stream", shorter);

    ASSERT_TRUE(saver.waitForCompletions(1, runTimeout));
    download->waitForThreadToExit(5000);
    EXPECT_TRUE(download->isFinished());
    EXPECT_EQ(download->getInfo().length, 100000) << "a finished stream records its length";
    EXPECT_TRUE(BytePattern::fileMatches(download->getInfo().destination.toStdString(), 100000));
}

TEST_F(DownloadTest, ChangedLimitAppliesWhileThrottledAndProgressIsPublished)
{
    // Lifted: at 32 KiB/s the file would take minutes.
    server.serveFile("/slow-then-free", patternFile(8 * 1048576));
    {
        const LogOnFailure logOnFailure(*this);
        auto record = knownRecord(server.url("/slow-then-free"), 8 * 1048576, 8 * 1048576, "lifted.bin");
        record.maxDownloadRate = 32768;
        auto download = makeDownload(record);
        download->startThread();

        ASSERT_TRUE(eventually([&] { return download->getInfo().getBytesDone() > 0; }))
            << "progress is published while the limit holds the transfer";
        const auto first = download->getInfo().getBytesDone();
        ASSERT_TRUE(eventually([&] { return download->getInfo().getBytesDone() > first; }));
        EXPECT_LT(download->getInfo().getBytesDone(), 1048576);

        {
            const juce::ScopedLock lock(download->infoLock);
            download->info.maxDownloadRate = -1;
        }
        ASSERT_TRUE(saver.waitForCompletions(1, std::chrono::seconds(30))) << "the lifted limit applies at once";
        download->waitForThreadToExit(5000);
        EXPECT_TRUE(download->isFinished());
        EXPECT_TRUE(countsMatchDisk(download->getInfo()));
    }

    // Lowered: the server sends 4 MiB/s; 16 KiB/s lets far less than that through.
    auto paced = patternFile(64 * 1048576);
    paced.bytesPerSecond = 4 * 1048576;
    server.serveFile("/free-then-slow", paced);
    {
        const LogOnFailure logOnFailure(*this);
        auto download = makeDownload(knownRecord(server.url("/free-then-slow"), 64 * 1048576, 64 * 1048576, "lowered.bin"));
        download->startThread();
        ASSERT_TRUE(eventually([&] { return download->getInfo().getBytesDone() > 0; }));

        {
            const juce::ScopedLock lock(download->infoLock);
            download->info.maxDownloadRate = 16384;
        }
        // Let the blocks received before the change be counted, then measure.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto before = download->getInfo().getBytesDone();
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        const auto during = download->getInfo().getBytesDone() - before;
        // 2 s at 16 KiB/s, plus generous room for blocks and the credit; unthrottled it is 8 MiB.
        EXPECT_LT(during, 512 * 1024);
        EXPECT_TRUE(download->stopThread(3000));
    }
}

TEST_F(DownloadTest, ProgressCountsOnlyDurableBytesAndTransfersNeverWaitForTheDisk)
{
    constexpr juce::int64 size = 4 * 1048576;
    server.serveFile("/file.bin", patternFile(size));
    // One connection: a chunk ends with no other running while the next is still to be fetched,
    // which is when a slow sync used to hold the next chunk back (on a loaded machine it also
    // happens with several connections).
    settings.maxConnections = 1;

    // The test holds every sync of the destination until it lets go.
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool open = false;
    int syncsStarted = 0;
    auto record = knownRecord(server.url("/file.bin"), size, size / 4);
    Download::Environment environment;
    environment.saver = &saver;
    environment.settings = &settings;
    environment.timing = fastDownloadTiming();
    environment.beforeSync = [&] {
        std::unique_lock<std::mutex> guard(gateLock);
        ++syncsStarted;
        gateChanged.notify_all();
        gateChanged.wait(guard, [&] { return open; });
    };
    auto download = std::make_unique<Download>(record, environment);
    download->addListener(&saver);
    download->startThread();

    // Every byte arrives and is written while no sync has finished...
    const juce::File destination(record.destination);
    EXPECT_TRUE(eventually([&] {
        return destination.getSize() == size && BytePattern::fileMatches(record.destination.toStdString(), size);
    }));
    {
        std::unique_lock<std::mutex> guard(gateLock);
        EXPECT_TRUE(gateChanged.wait_for(guard, std::chrono::seconds(20), [&] { return syncsStarted > 0; }));
    }
    // ...and none of it is counted, in the record or in anything stored.
    EXPECT_EQ(download->getInfo().getBytesDone(), 0);
    for (const auto& saved : saver.getSaved())
        EXPECT_EQ(saved.getBytesDone(), 0);

    {
        const std::lock_guard<std::mutex> guard(gateLock);
        open = true;
    }
    gateChanged.notify_all();
    ASSERT_TRUE(saver.waitForCompletions(1, runTimeout));
    download->waitForThreadToExit(5000);
    EXPECT_TRUE(download->isFinished());
    EXPECT_EQ(download->getInfo().getBytesDone(), size);
    for (const auto& saved : saver.getSaved())
        EXPECT_TRUE(countsMatchDisk(saved));
}

namespace
{
// Stores records like a database on a stalled disk: the first store of a probed record waits
// until the test lets it go (or a bound that only ends a hang).
class StalledSaver final : public DownloadSaver, public Download::Listener
{
public:
    void saveDownload(Download* download) override
    {
        const auto copy = download->getInfo();
        if (copy.needsInfo || stalledOnce.exchange(true))
            return;
        stalled.signal();
        letGo.wait(10000);
        stalling = false;
    }

    void onDownloadComplete(Download*) override { ended.signal(); }

    juce::WaitableEvent stalled;
    juce::WaitableEvent letGo;
    juce::WaitableEvent ended;
    std::atomic<bool> stalling { true };

private:
    std::atomic<bool> stalledOnce { false };
};
}

TEST_F(DownloadTest, StatusReadsNeverWaitForARecordBeingStored)
{
    server.serveFile("/stalled.bin", patternFile(100000));
    StalledSaver stalledSaver;
    Download::Environment environment;
    environment.saver = &stalledSaver;
    environment.settings = &settings;
    environment.timing = fastDownloadTiming();
    Download download(probedRecord(server.url("/stalled.bin")), environment);
    download.addListener(&stalledSaver);

    download.startThread();
    ASSERT_TRUE(stalledSaver.stalled.wait(20000));
    // What the view tick reads of a download, while its probed record is on its way to disk.
    const auto info = download.getInfo();
    download.getDownloadRate();
    download.isFinished();
    EXPECT_TRUE(stalledSaver.stalling) << "a status read waited for the store";
    EXPECT_EQ(info.destination, folder().getChildFile("stalled.bin").getFullPathName());

    stalledSaver.letGo.signal();
    ASSERT_TRUE(stalledSaver.ended.wait(20000));
    download.waitForThreadToExit(5000);
    EXPECT_TRUE(BytePattern::fileMatches(download.getInfo().destination.toStdString(), 100000));
}
