#pragma once

#include "Download.h"
#include "DownloadSaver.h"
#include "TransferSettings.h"

#include "BytePattern.h"
#include "LogCapture.h"
#include "ScopedTemporaryHome.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Settings a test sets directly.
class FakeTransferSettings final : public TransferSettings
{
public:
    std::atomic<juce::int64> maxConnections { 10 };
    std::atomic<juce::int64> dataTimeoutMilliseconds { 120000 };

    juce::int64 getMaxConnectionsPerDownload() override { return maxConnections; }
    juce::int64 getDataTimeoutMilliseconds() override { return dataTimeoutMilliseconds; }
    // Set before a download starts; read by its thread.
    juce::String proxyUrl;
    juce::String proxyAuth;

    juce::String getProxyUrl() override { return proxyUrl; }
    juce::String getProxyAuth() override { return proxyAuth; }
};

// Keeps a copy of every record a download stores, and of the record when a run ends, the way
// the manager saves it.
class RecordingSaver final : public DownloadSaver, public Download::Listener
{
public:
    void saveDownload(Download* download) override
    {
        auto copy = download->getInfo();
        const std::lock_guard<std::mutex> guard(lock);
        saved.emplace_back(copy);
    }

    void onDownloadComplete(Download* download) override
    {
        saveDownload(download);
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++completions;
        }
        ended.notify_all();
    }

    bool waitForCompletions(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> guard(lock);
        return ended.wait_for(guard, timeout, [&] { return completions >= count; });
    }

    int getCompletions()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return completions;
    }

    std::vector<DownloadInfo> getSaved()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return saved;
    }

private:
    std::mutex lock;
    std::condition_variable ended;
    std::vector<DownloadInfo> saved;
    int completions = 0;
};

// Every wait of a download shortened, for tests against a local server.
inline Download::Timing fastDownloadTiming()
{
    Download::Timing timing;
    timing.failureBackoffMilliseconds = 50;
    timing.probePollMilliseconds = 20;
    timing.transferWaitMilliseconds = 20;
    timing.timeoutCheckMilliseconds = 50;
    timing.syncIntervalMilliseconds = 50;
    timing.rateSampleMilliseconds = 100;
    timing.maxFailuresWithoutProgress = 4;
    return timing;
}

// Runs downloads against a local test server in a fresh home folder, with short timings.
class DownloadFixture : public ::testing::Test
{
protected:
    static constexpr auto runTimeout = std::chrono::seconds(60);

    juce::File folder() const { return home.getFolder().getChildFile("Downloads"); }

    void SetUp() override { folder().createDirectory(); }

    // A new download of a link into the download folder, to be probed first.
    DownloadInfo probedRecord(const std::string& url) const
    {
        return DownloadInfo(juce::String(url), folder().getFullPathName(), 1);
    }

    // A record whose link was probed already: the file is fetched in chunks of chunkSize.
    DownloadInfo knownRecord(const std::string& url, juce::int64 length, juce::int64 chunkSize,
                             const juce::String& name = "known.bin") const
    {
        DownloadInfo info(juce::String(url), folder().getChildFile(name).getFullPathName(), 1);
        info.needsInfo = false;
        info.length = length;
        info.canResume = true;
        info.chunkSize = chunkSize;
        info.resetChunks();
        return info;
    }

    std::unique_ptr<Download> makeDownload(const DownloadInfo& info, Download::Timing timing = fastDownloadTiming())
    {
        Download::Environment environment;
        environment.saver = &saver;
        environment.settings = &settings;
        environment.timing = timing;
        auto download = std::make_unique<Download>(info, environment);
        download->addListener(&saver);
        return download;
    }

    // Starts the download and waits for its thread to end; false when it did not end in time.
    bool runToEnd(Download& download, std::chrono::milliseconds timeout = runTimeout)
    {
        const int before = saver.getCompletions();
        download.startThread();
        const bool ended = saver.waitForCompletions(before + 1, timeout);
        if (!ended)
            download.stopThread(3000);
        download.waitForThreadToExit(5000);
        return ended;
    }

    // Waits until condition holds, checking every few milliseconds.
    static bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Whether a log line written since line number `from` contains text.
    bool logContains(const juce::String& text, int from = 0) const
    {
        const auto lines = log.getLines();
        for (int index = from; index < lines.size(); ++index)
            if (lines[index].contains(text))
                return true;
        return false;
    }

    int logSize() const { return log.getLines().size(); }

    // Prints the log lines written during its lifetime when a check failed meanwhile.
    class LogOnFailure
    {
    public:
        explicit LogOnFailure(const DownloadFixture& owner) : fixture(owner), logStart(owner.logSize()), failuresBefore(failures()) {}
        ~LogOnFailure()
        {
            if (failures() == failuresBefore)
                return;
            const auto lines = fixture.log.getLines();
            for (int index = logStart; index < lines.size(); ++index)
                std::cerr << "    log: " << lines[index] << std::endl;
        }
        int getStart() const { return logStart; }

    private:
        static int failures()
        {
            const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
            int failed = 0;
            for (int index = 0; index < result->total_part_count(); ++index)
                failed += result->GetTestPartResult(index).failed() ? 1 : 0;
            return failed;
        }

        const DownloadFixture& fixture;
        const int logStart;
        const int failuresBefore;
    };

    // Every byte that the record counts as done is on disk and is the server's byte.
    static ::testing::AssertionResult countsMatchDisk(const DownloadInfo& info)
    {
        const juce::File file(info.destination);
        juce::MemoryBlock data;
        if (file.existsAsFile())
        {
            // Not loadFileAsData: it fails when the file grows while it is read, as it does
            // while the download runs.
            juce::FileInputStream in(file);
            if (!in.openedOk())
                return ::testing::AssertionFailure() << "cannot read " << info.destination;
            in.readIntoMemoryBlock(data);
        }
        const std::string_view bytes(static_cast<const char*>(data.getData()), data.getSize());

        const int chunkCount = info.usesByteRanges() ? info.getChunkCount() : 1;
        for (int index = 0; index < chunkCount; ++index)
        {
            const auto start = info.getChunkStart(index);
            const auto done = info.getChunkBytesDone(index);
            if (done <= 0)
                continue;
            if (static_cast<juce::int64>(bytes.size()) < start + done)
                return ::testing::AssertionFailure()
                       << "chunk " << index << " counts " << done << " bytes from " << start << " but the file has "
                       << bytes.size();
            if (auto result = BytePattern::matches(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(done)), start); !result)
                return result << " (chunk " << index << ")";
        }
        return ::testing::AssertionSuccess();
    }

    ScopedTemporaryHome home;
    LogCapture log;
    TestHttpServer server;
    FakeTransferSettings settings;
    RecordingSaver saver;
};
