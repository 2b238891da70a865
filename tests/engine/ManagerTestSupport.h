#pragma once

#include "DownloadTestSupport.h"
#include "ManagerPartsTestSupport.h"

#include "FakeFileOpener.h"
#include "FakeKeyStore.h"
#include "Manager.h"

#include "Db.h"
#include "DbStorage.h"
#include "Settings.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

// Runs a Manager over a fresh database in a temporary home folder, against the local test server,
// with every wait shortened.
class ManagerFixture : public ::testing::Test
{
protected:
    static constexpr juce::int64 trickleRate = 200000; // bytes per second: downloads keep running
    static constexpr juce::int64 trickleSize = 50000000;

    static Manager::Timing fastTiming()
    {
        Manager::Timing timing;
        timing.tickMilliseconds = 50;
        timing.saveIntervalMilliseconds = 200;
        timing.downloadStopMilliseconds = 3000;
        timing.threadStopMilliseconds = 10000;
        timing.passMilliseconds = 10;
        return timing;
    }

    void SetUp() override
    {
        folder().createDirectory();
        Db::init();
        Db::getInstance()->setEncryptionKey(keyStore);
        setSetting("max_concurrent_downloads", 3);
    }

    void TearDown() override
    {
        manager.reset();
        Db::deleteInstance();
    }

    juce::File folder() const { return home.getFolder().getChildFile("Downloads"); }

    Manager::Environment environment(Manager::Timing timing = fastTiming())
    {
        Manager::Environment result;
        result.timing = timing;
        result.downloadTiming = fastDownloadTiming();
        result.transferSettings = &settings;
        result.fileOpener = &opener;
        result.checkForUpdates = false; // the update-check tests opt in
        return result;
    }

    void start(Manager::Timing timing = fastTiming())
    {
        manager = std::make_unique<Manager>(environment(timing));
        manager->init();
    }

    static void setSetting(const juce::String& key, long long value) { Db::getInstance()->setSetting(key, value); }

    // A probed record of a file the server sends slowly, so that its download keeps running.
    DownloadInfo trickleRecord(const juce::String& name, int queueId = 1, juce::int64 rate = trickleRate,
                               juce::int64 size = trickleSize)
    {
        TestHttpServer::File file;
        file.size = size;
        file.bytesPerSecond = rate;
        server.serveFile("/" + name.toStdString(), file);
        return knownRecord(name, size, queueId);
    }

    // A probed record of a file the server sends at full speed.
    DownloadInfo fastRecord(const juce::String& name, juce::int64 size, int queueId = 1)
    {
        TestHttpServer::File file;
        file.size = size;
        server.serveFile("/" + name.toStdString(), file);
        return knownRecord(name, size, queueId);
    }

    DownloadInfo knownRecord(const juce::String& name, juce::int64 size, int queueId = 1)
    {
        DownloadInfo info(juce::String(server.url("/" + name.toStdString())),
                          folder().getChildFile(name).getFullPathName(), queueId);
        info.needsInfo = false;
        info.length = size;
        info.canResume = true;
        info.chunkSize = juce::jmax<juce::int64>(1, size / 2);
        info.resetChunks();
        return info;
    }

    // Makes the record claim every byte.
    static void markComplete(DownloadInfo& info)
    {
        for (int index = 0; index < info.getChunkCount(); ++index)
            info.setChunkBytesDone(index, info.getChunkTarget(index));
    }

    // Every byte that the record counts as done is on disk and is the server's byte.
    static ::testing::AssertionResult countsMatchDisk(const DownloadInfo& info)
    {
        juce::MemoryBlock data;
        const juce::File file(info.destination);
        if (file.existsAsFile() && !file.loadFileAsData(data))
            return ::testing::AssertionFailure() << "cannot read " << info.destination;
        const std::string_view bytes(static_cast<const char*>(data.getData()), data.getSize());

        const int chunkCount = info.usesByteRanges() ? info.getChunkCount() : 1;
        for (int index = 0; index < chunkCount; ++index)
        {
            const auto start = info.getChunkStart(index);
            const auto done = info.getChunkBytesDone(index);
            if (done <= 0)
                continue;
            if (static_cast<juce::int64>(bytes.size()) < start + done)
                return ::testing::AssertionFailure() << "chunk " << index << " counts " << done << " bytes from "
                                                     << start << " but the file has " << bytes.size();
            if (auto result = BytePattern::matches(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(done)), start);
                !result)
                return result << " (chunk " << index << ")";
        }
        return ::testing::AssertionSuccess();
    }

    static void storeQueue(int id, const juce::String& name, bool paused = false, int rate = -1,
                           const juce::String& schedule = {})
    {
        QueueInfo queue;
        queue.id = id;
        queue.name = name;
        queue.paused = paused;
        queue.maxDownloadRate = rate;
        queue.schedule = schedule;
        Db::getInstance()->insertQueueWithId(queue);
    }

    static void storeDownloads(const std::vector<DownloadInfo>& records) { Db::getInstance()->setDownloads(records); }

    static std::map<juce::String, DownloadInfo> storedDownloads()
    {
        std::map<juce::String, DownloadInfo> rows;
        for (auto& info : Db::getInstance()->getDownloads())
            rows.emplace(info.id, info);
        return rows;
    }

    // Raw SQL on a connection of its own, for injecting database failures; under the database
    // lock, so that no operation of the program holds the file meanwhile.
    static void execute(const std::string& sql)
    {
        const juce::ScopedLock databaseLock(Db::getInstance()->lock);
        auto connection = DbStorage(Db::getDatabaseFile()).open();
        connection.execute(sql);
    }

    // The first number the query gives, read like execute on a connection of its own.
    static long long queryNumber(const std::string& sql)
    {
        const juce::ScopedLock databaseLock(Db::getInstance()->lock);
        auto connection = DbStorage(Db::getDatabaseFile()).open();
        auto statement = connection.prepare(sql);
        long long number = 0;
        if (statement.step())
            statement.read(0, number);
        return number;
    }

    // A weekly window that holds its downloads now: switched on for every day, opening two hours
    // from now for one hour.
    static juce::String closedSchedule() { return closedWindow(); }

    std::map<juce::String, DownloadStatus> statuses()
    {
        std::map<juce::String, DownloadStatus> result;
        for (const auto& status : manager->getDownloadsWithStatus())
            result.emplace(status.info.id, status);
        return result;
    }

    int statusOf(const juce::String& id)
    {
        const auto all = statuses();
        const auto found = all.find(id);
        return found != all.end() ? found->second.status : -1;
    }

    juce::StringArray listOrder()
    {
        juce::StringArray ids;
        for (const auto& status : manager->getDownloadsWithStatus())
            ids.add(status.info.id);
        return ids;
    }

    juce::StringArray downloadingIds()
    {
        juce::StringArray ids;
        for (const auto& status : manager->getDownloadsWithStatus())
            if (status.status == DownloadStatus::downloading)
                ids.add(status.info.id);
        return ids;
    }

    // Waits until condition holds, running the message loop meanwhile so that posted listener
    // calls arrive.
    static bool eventually(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return eventuallyTrue(condition, timeout);
    }

    // Moves the download's file as the move command does and waits for the result.
    juce::Result moveAndWait(const juce::String& id, const juce::String& path)
    {
        auto result = std::make_shared<std::optional<juce::Result>>();
        if (!manager->moveDownloadTo(id, path, [result](const juce::Result& outcome) { *result = outcome; }))
            return juce::Result::fail("the move was refused");
        if (!eventually([&] { return result->has_value(); }))
            return juce::Result::fail("the move did not end");
        return **result;
    }

    // The database file's change counter: one more for every transaction that changed it.
    static juce::uint32 databaseChangeCounter()
    {
        juce::MemoryBlock header;
        juce::FileInputStream(Db::getDatabaseFile()).readIntoMemoryBlock(header, 28);
        const auto* bytes = static_cast<const juce::uint8*>(header.getData());
        return header.getSize() < 28 ? 0u : juce::ByteOrder::bigEndianInt(bytes + 24);
    }

    juce::StringArray logLines() const { return log.getLines(); }

    int countLines(const juce::String& text) const
    {
        int count = 0;
        for (const auto& line : log.getLines())
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    int firstLineIndex(const juce::String& text) const
    {
        const auto lines = log.getLines();
        for (int index = 0; index < lines.size(); ++index)
            if (lines[index].contains(text))
                return index;
        return -1;
    }

    // The log prefix ("short:run") of the latest run of the download of this file.
    juce::String runIdOf(const juce::String& name) const
    {
        const auto marker = "] Starting download " + juce::String(server.url("/" + name.toStdString()));
        juce::String found;
        for (const auto& line : log.getLines())
            if (line.endsWith(marker))
                found = line.fromFirstOccurrenceOf("[", false, false).upToFirstOccurrenceOf("]", false, false);
        return found;
    }

    // Waits for the next run of the download of this file to log its start; its log prefix.
    juce::String waitForRun(const juce::String& name, const juce::String& previous = {})
    {
        juce::String run;
        eventually([&] {
            run = runIdOf(name);
            return run.isNotEmpty() && run != previous;
        });
        return run;
    }

    // Members are built in this order and destroyed in reverse: the home folder outlives the
    // database, the server outlives the manager.
    ScopedTemporaryHome home;
    LogCapture log;
    FakeKeyStore keyStore;
    TestHttpServer server;
    FakeTransferSettings settings;
    FakeFileOpener opener;
    std::unique_ptr<Manager> manager;
};
