// The manager's operations by id: adding, editing, reordering, moving and opening files, queue
// changes and the listeners.
#include "ManagerTestSupport.h"

#include <thread>

namespace
{
class RecordingListener : public Manager::Listener
{
public:
    void onDownloadComplete(DownloadStatus status) override
    {
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        completed.emplace_back(status);
    }

    void onQueuesUpdated() override { ++queueUpdates; }

    std::vector<DownloadStatus> completed;
    bool onMessageThread = true;
    int queueUpdates = 0;
};

juce::String orderOf(const juce::StringArray& ids)
{
    return ids.joinIntoString(",");
}

// Every byte the database keeps on disk: its file and whatever SQLite writes beside it.
std::string databaseBytes()
{
    std::string bytes;
    const auto database = Db::getDatabaseFile();
    for (const auto& file : database.getParentDirectory().findChildFiles(juce::File::findFiles, false))
    {
        if (!file.getFileName().startsWith(database.getFileName()))
            continue;
        juce::MemoryBlock data;
        file.loadFileAsData(data);
        bytes.append(static_cast<const char*>(data.getData()), data.getSize());
    }
    return bytes;
}

// The link with user information put before its host.
juce::String withUserInfo(const std::string& url, const juce::String& userInfo)
{
    return juce::String(url).replaceFirstOccurrenceOf("://", "://" + userInfo);
}
}

using ManagerOperationsTest = ManagerFixture;

TEST_F(ManagerOperationsTest, AddedDownloadIsStoredOrderedAndRun)
{
    start();
    RecordingListener listener;
    manager->addListener(&listener);
    manager->addListener(&listener);

    auto first = fastRecord("first.bin", 300000, 0);
    manager->addDownload(first);
    EXPECT_EQ(first.queueId, 1) << "queue 0 names no queue: the download joins queue 1";
    auto second = fastRecord("second.bin", 300000, 77);
    manager->addDownload(second);
    EXPECT_EQ(second.queueId, 1);

    EXPECT_EQ(Settings::getString("download_order"), orderOf({ first.id, second.id }));
    EXPECT_EQ(storedDownloads().count(first.id), 1u);
    EXPECT_EQ(storedDownloads().at(second.id).queueId, 1);

    // The same id again is refused.
    auto copy = DownloadInfo(first);
    manager->addDownload(copy);
    EXPECT_EQ(listOrder().size(), 2);

    ASSERT_TRUE(eventually([&] { return listener.completed.size() == 2; }));
    manager->removeListener(&listener);
    EXPECT_TRUE(listener.onMessageThread);
    for (const auto& status : listener.completed)
        EXPECT_EQ(status.status, DownloadStatus::finished) << "a run that completed reports finished";
    for (const auto& record : { first, second })
    {
        const auto stored = storedDownloads().at(record.id);
        EXPECT_TRUE(BytePattern::fileMatches(stored.destination.toStdString(), 300000));
        EXPECT_TRUE(stored.hasAllBytes());
    }
}

TEST_F(ManagerOperationsTest, ALoginInALinkIsStoredOnlyEncryptedAndStillSent)
{
    struct Case
    {
        const char* name;
        const char* userInfo;      // in the link, before the host
        const char* givenUser;     // a login given beside the link
        const char* givenPassword;
        const char* username;      // the download's login then
        const char* password;
        std::vector<std::string> secrets; // never on disk in the clear
    };
    const std::vector<Case> cases = {
        { "plain.bin", "alice:S3cret@", "", "", "alice", "S3cret", { "S3cret" } },
        { "escaped.bin", "al%40ice:p%3Aw%2Fd@", "", "", "al@ice", "p:w/d", { "p%3Aw%2Fd", "p:w/d" } },
        { "given.bin", "alice:S3cret@", "bob", "G1ven", "bob", "G1ven", { "S3cret", "G1ven" } },
        { "token.bin", ":T0ken@", "", "", "", "T0ken", { "T0ken" } },
    };

    // A row stored before links lost their login.
    auto earlier = knownRecord("earlier.bin", 1000);
    earlier.source = withUserInfo(server.url("/earlier.bin"), "carol:0ldS3cret@");
    earlier.original = earlier.source;
    earlier.paused = true;
    storeDownloads({ earlier });
    start();

    std::map<juce::String, juce::String> idsByName;
    for (const auto& c : cases)
    {
        auto file = TestHttpServer::File();
        file.size = 20000;
        file.requiredCredentials = std::string(c.username) + ":" + c.password;
        server.serveFile(std::string("/") + c.name, file);

        DownloadInfo record(withUserInfo(server.url(std::string("/") + c.name), c.userInfo),
                            folder().getFullPathName(), 1);
        record.username = c.givenUser;
        record.password = c.givenPassword;
        manager->addDownload(record);
        idsByName[c.name] = record.id;
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto id = idsByName.at(c.name);
        const auto plainLink = juce::String(server.url(std::string("/") + c.name));
        EXPECT_TRUE(eventually([&] { return statusOf(id) == DownloadStatus::finished; }))
            << "the server let the download in with the link's login";

        const auto shown = statuses().at(id).info;
        EXPECT_EQ(shown.source, plainLink);
        EXPECT_EQ(shown.original, plainLink);
        const auto stored = storedDownloads().at(id);
        EXPECT_EQ(stored.source, plainLink);
        EXPECT_EQ(stored.original, plainLink);
        EXPECT_EQ(stored.username, juce::String(c.username));
        EXPECT_EQ(stored.password, juce::String(c.password));
    }

    const auto earlierLink = juce::String(server.url("/earlier.bin"));
    EXPECT_EQ(statuses().at(earlier.id).info.source, earlierLink);
    manager.reset(); // its next save
    const auto stored = storedDownloads().at(earlier.id);
    EXPECT_EQ(stored.source, earlierLink);
    EXPECT_EQ(stored.original, earlierLink);
    EXPECT_EQ(stored.username, "carol");
    EXPECT_EQ(stored.password, "0ldS3cret");

    const auto bytes = databaseBytes();
    ASSERT_FALSE(bytes.empty());
    for (const auto& c : cases)
        for (const auto& secret : c.secrets)
            EXPECT_EQ(bytes.find(secret), std::string::npos) << c.name << ": " << secret;
    EXPECT_EQ(bytes.find("0ldS3cret"), std::string::npos);
}

TEST_F(ManagerOperationsTest, BatchAddTreatsEachRecordAsASingleAddAndWritesTheOrderOnce)
{
    setSetting("max_concurrent_downloads", 0);
    start();
    auto listed = knownRecord("listed.bin", 100);
    manager->addDownload(listed);

    execute("CREATE TABLE order_writes (n INTEGER)");
    execute("CREATE TRIGGER count_order_inserts AFTER INSERT ON settings WHEN NEW.key = 'download_order' "
            "BEGIN INSERT INTO order_writes VALUES (1); END");
    execute("CREATE TRIGGER count_order_updates AFTER UPDATE ON settings WHEN NEW.key = 'download_order' "
            "BEGIN INSERT INTO order_writes VALUES (1); END");

    juce::Array<DownloadInfo> batch;
    batch.add(knownRecord("a.bin", 100, 0));
    batch.add(knownRecord("b.bin", 100, 77));
    batch.add(DownloadInfo(batch.getReference(0))); // the same link twice in one drop
    batch.add(DownloadInfo(listed));
    batch.add(knownRecord("c.bin", 100));
    manager->addDownloads(batch);

    const auto& a = batch.getReference(0);
    const auto& b = batch.getReference(1);
    const auto& c = batch.getReference(4);
    EXPECT_EQ(a.queueId, 1) << "queue 0 names no queue: the download joins queue 1";
    EXPECT_EQ(b.queueId, 1);
    EXPECT_EQ(listOrder(), (juce::StringArray { listed.id, a.id, b.id, c.id }));
    EXPECT_EQ(Settings::getString("download_order"), orderOf({ listed.id, a.id, b.id, c.id }));
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM order_writes"), 1);
    const auto rows = storedDownloads();
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.at(b.id).queueId, 1);
    EXPECT_EQ(countLines("Refused to add download " + a.id), 1);
    EXPECT_EQ(countLines("Refused to add download " + listed.id), 1);

    // A batch with nothing new writes nothing.
    manager->addDownloads(batch);
    juce::Array<DownloadInfo> none;
    manager->addDownloads(none);
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM order_writes"), 1);
    EXPECT_EQ(listOrder().size(), 4);
}

TEST_F(ManagerOperationsTest, StoppedDownloadReportsDownloadingAndGoneListenersHearNothing)
{
    const auto record = trickleRecord("a.bin");
    storeDownloads({ record });
    start();
    RecordingListener stays;
    RecordingListener leaves;
    manager->addListener(&stays);
    manager->addListener(&leaves);
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::downloading; }));

    manager->pauseDownload(record.id);
    manager->removeListener(&leaves);
    ASSERT_TRUE(eventually([&] { return stays.completed.size() == 1; }));
    EXPECT_EQ(stays.completed[0].status, DownloadStatus::downloading);
    EXPECT_TRUE(stays.completed[0].info.paused);
    EXPECT_TRUE(leaves.completed.empty());
    manager->removeListener(&stays);
}

TEST_F(ManagerOperationsTest, CompletionPostedAfterTheManagerIsGoneIsDropped)
{
    const auto record = trickleRecord("a.bin");
    storeDownloads({ record });
    start();
    RecordingListener listener;
    manager->addListener(&listener);
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::downloading; }));

    // The shut-down stops the download, whose completion is posted but not yet delivered.
    manager.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_TRUE(listener.completed.empty());
}

TEST_F(ManagerOperationsTest, QueueListenersAreCalledAtOnce)
{
    setSetting("max_concurrent_downloads", 0);
    start();
    RecordingListener listener;
    manager->addListener(&listener);
    manager->notifyQueuesUpdated();
    EXPECT_EQ(listener.queueUpdates, 1);
    manager->removeListener(&listener);
    manager->notifyQueuesUpdated();
    EXPECT_EQ(listener.queueUpdates, 1);
}

TEST_F(ManagerOperationsTest, Reordering)
{
    std::vector<DownloadInfo> records;
    juce::StringArray ids;
    for (const auto* name : { "a", "b", "c", "d", "e" })
    {
        records.push_back(knownRecord(name, 100));
        ids.add(records.back().id);
    }
    storeDownloads(records);
    Settings::set("download_order", orderOf(ids));
    setSetting("max_concurrent_downloads", 0);
    start();

    // First up and last down stay where they are and leave the stored order alone.
    Settings::set("download_order", "untouched");
    EXPECT_EQ(manager->moveDownloadUp(ids[0]), 0);
    EXPECT_EQ(manager->moveDownloadDown(ids[4]), 4);
    EXPECT_EQ(manager->moveDownloadUp("unknown"), 0);
    EXPECT_EQ(manager->moveDownloadDown("unknown"), 4);
    EXPECT_EQ(Settings::getString("download_order"), "untouched");

    EXPECT_EQ(manager->moveDownloadDown(ids[2]), 3);
    EXPECT_EQ(Settings::getString("download_order"), orderOf({ ids[0], ids[1], ids[3], ids[2], ids[4] }));
    EXPECT_EQ(manager->moveDownloadUp(ids[2]), 2);
    EXPECT_EQ(manager->moveDownloadToTop(ids[4]), 0);
    EXPECT_EQ(manager->moveDownloadToBottom(ids[0]), 4);
    const auto expected = juce::StringArray { ids[4], ids[1], ids[2], ids[3], ids[0] };
    EXPECT_EQ(listOrder(), expected);
    EXPECT_EQ(Settings::getString("download_order"), orderOf(expected));
}

TEST_F(ManagerOperationsTest, EditKeepsTheDownloadsOwnProgress)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Two", false, 262144);
    const auto record = trickleRecord("a.bin");
    storeDownloads({ record });
    start();
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::downloading; }));

    // An edit made on a copy taken before the download went on.
    auto edited = DownloadInfo(record);
    ASSERT_TRUE(eventually([&] { return statuses().at(record.id).info.getBytesDone() > 100000; }));
    edited.referer = "http://example.test/page";
    edited.username = "user";
    edited.maxDownloadRate = 131072;
    edited.queueId = 2;
    edited.schedule = "0,1,1,1,1,1,1,1,900,1700";
    manager->updateDownload(edited);

    EXPECT_EQ(edited.schedule, "") << "a schedule switched off is handed back empty";
    const auto now = statuses().at(record.id).info;
    EXPECT_GT(now.getBytesDone(), 100000) << "progress is not rolled back";
    EXPECT_EQ(now.referer, "http://example.test/page");
    EXPECT_EQ(now.username, "user");
    EXPECT_EQ(now.maxDownloadRate, 131072);
    EXPECT_EQ(now.queueId, 2);
    EXPECT_EQ(now.schedule, "");
    const auto stored = storedDownloads().at(record.id);
    EXPECT_EQ(stored.queueId, 2);
    EXPECT_GT(stored.getBytesDone(), 100000);

    // The next transfer feeds the new queue's limiter.
    manager->pauseDownload(record.id);
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::paused; }));
    manager->resumeDownload(record.id);
    EXPECT_TRUE(eventually([&] { return countLines("Queue Speed Limit (256 KB/s)") > 0; }));
}

TEST_F(ManagerOperationsTest, DeletingAQueueMovesItsDownloadsToTheMainQueue)
{
    storeQueue(1, "<main>", false, 131072);
    storeQueue(2, "Two", false, 262144);
    auto record = trickleRecord("a.bin", 2);
    record.paused = true;
    storeDownloads({ record });
    start();

    EXPECT_FALSE(manager->deleteQueue(1)) << "the main queue stays";
    EXPECT_TRUE(manager->deleteQueue(2));
    EXPECT_EQ(manager->getQueue(2), nullptr);
    EXPECT_EQ(statuses().at(record.id).info.queueId, 1);
    EXPECT_EQ(storedDownloads().at(record.id).queueId, 1);

    manager->resumeDownload(record.id);
    EXPECT_TRUE(eventually([&] { return countLines("Queue Speed Limit (128 KB/s)") > 0; }));
    EXPECT_EQ(countLines("Queue Speed Limit (256 KB/s)"), 0);

    // Moving between queues rewires as well; an unknown queue is skipped.
    QueueInfo three;
    three.name = "Three";
    three.maxDownloadRate = -1;
    auto added = manager->addQueue(three);
    added.maxDownloadRate = 65536;
    manager->updateQueue(added);
    EXPECT_EQ(manager->getQueue(added.id)->maxDownloadRate, 65536);
    manager->setDownloadQueue(record.id, 99);
    EXPECT_EQ(statuses().at(record.id).info.queueId, 1);
    manager->setDownloadQueue(record.id, added.id);
    EXPECT_EQ(statuses().at(record.id).info.queueId, added.id);
    manager->pauseDownload(record.id);
    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::paused; }));
    manager->resumeDownload(record.id);
    EXPECT_TRUE(eventually([&] { return countLines("Queue Speed Limit (64 KB/s)") > 0; }));
}

TEST_F(ManagerOperationsTest, MovingAFileNeverReplacesAnother)
{
    auto record = knownRecord("a.bin", 1000);
    record.setChunkBytesDone(0, 200);
    juce::File(record.destination).replaceWithText("partial");
    auto unstarted = knownRecord("later.bin", 1000);
    storeDownloads({ record, unstarted });
    setSetting("max_concurrent_downloads", 0);
    start();

    const auto elsewhere = home.getFolder().getChildFile("Elsewhere");
    elsewhere.createDirectory();
    elsewhere.getChildFile("a.bin").replaceWithText("someone else's file");

    // Into a folder: the name stays, made unique because a.bin is there.
    ASSERT_TRUE(moveAndWait(record.id, elsewhere.getFullPathName()).wasOk());
    const auto moved = statuses().at(record.id).info.destination;
    EXPECT_EQ(moved, elsewhere.getChildFile("a_1.bin").getFullPathName());
    EXPECT_EQ(juce::File(moved).loadFileAsString(), "partial");
    EXPECT_EQ(elsewhere.getChildFile("a.bin").loadFileAsString(), "someone else's file");
    EXPECT_FALSE(juce::File(record.destination).exists());
    EXPECT_EQ(storedDownloads().at(record.id).destination, moved);

    // Onto an existing file: that file stays too.
    const auto taken = elsewhere.getChildFile("taken.bin");
    taken.replaceWithText("taken");
    ASSERT_TRUE(moveAndWait(record.id, taken.getFullPathName()).wasOk());
    EXPECT_EQ(taken.loadFileAsString(), "taken");
    EXPECT_EQ(statuses().at(record.id).info.destination, elsewhere.getChildFile("taken_1.bin").getFullPathName());

    // A download without a file yet only records the new place.
    const auto target = elsewhere.getChildFile("renamed.bin");
    ASSERT_TRUE(moveAndWait(unstarted.id, target.getFullPathName()).wasOk());
    EXPECT_EQ(statuses().at(unstarted.id).info.destination, target.getFullPathName());
    EXPECT_FALSE(target.exists());

    EXPECT_FALSE(manager->moveDownloadTo("unknown", target.getFullPathName()));
    EXPECT_TRUE(manager->downloadDestinationExists(record.id));
    EXPECT_FALSE(manager->downloadDestinationExists(unstarted.id));
    EXPECT_FALSE(manager->downloadDestinationExists("unknown"));
}

TEST_F(ManagerOperationsTest, MovingARunningDownloadStopsItFirstAndItEndsByteExact)
{
    constexpr juce::int64 size = 600000;
    const auto record = trickleRecord("a.bin", 1, 300000, size);
    storeDownloads({ record });
    start();
    ASSERT_TRUE(eventually([&] {
        const auto all = statuses();
        return all.at(record.id).status == DownloadStatus::downloading && all.at(record.id).info.getBytesDone() > 50000;
    }));
    const auto run = waitForRun("a.bin");

    const auto elsewhere = home.getFolder().getChildFile("Elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE(moveAndWait(record.id, elsewhere.getFullPathName()).wasOk());
    EXPECT_EQ(countLines("Stopping download " + run + " (Moving)"), 1);
    const auto info = statuses().at(record.id).info;
    EXPECT_EQ(info.destination, elsewhere.getChildFile("a.bin").getFullPathName());
    EXPECT_TRUE(countsMatchDisk(info));

    ASSERT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::finished; }, std::chrono::seconds(30)));
    EXPECT_TRUE(BytePattern::fileMatches(info.destination.toStdString(), size));
    EXPECT_FALSE(juce::File(record.destination).exists());
}

// A copy across file systems can take minutes. It stands in here for a move that waits until the
// test lets it go, or fails like a full disk.
class SlowMove
{
public:
    juce::Result move(const juce::File& source, const juce::File& target)
    {
        started.signal();
        if (!release.wait(20000))
            return juce::Result::fail("the test never let the move go");
        if (failure.isNotEmpty())
            return juce::Result::fail(failure);
        return source.moveFileTo(target) ? juce::Result::ok() : juce::Result::fail("rename failed");
    }

    juce::WaitableEvent started;
    juce::WaitableEvent release { true };
    juce::String failure;
};

TEST_F(ManagerOperationsTest, MovesCopyOffTheCallersThreadAndOutsideTheManagerLock)
{
    struct Case
    {
        const char* what;
        juce::String failure;
    };
    for (const auto& c : { Case { "copy works", {} }, Case { "disk full", "No space left on device" } })
    {
        SCOPED_TRACE(c.what);
        // Shared with the mover, so that a test that ends early never leaves it a freed stand-in.
        auto slowMove = std::make_shared<SlowMove>();
        auto& slow = *slowMove;
        slow.failure = c.failure;
        auto env = environment();
        env.moveFile = [slowMove](const juce::File& source, const juce::File& target) { return slowMove->move(source, target); };
        setSetting("max_concurrent_downloads", 0);
        manager = std::make_unique<Manager>(env);
        manager->init();

        auto record = knownRecord(juce::String("moved-") + (c.failure.isEmpty() ? "ok" : "fail") + ".bin", 1000);
        record.setChunkBytesDone(0, 7);
        juce::File(record.destination).replaceWithText("partial");
        manager->addDownload(record);
        const auto elsewhere = home.getFolder().getChildFile("Elsewhere");
        elsewhere.createDirectory();

        auto result = std::make_shared<std::optional<juce::Result>>();
        ASSERT_TRUE(manager->moveDownloadTo(record.id, elsewhere.getFullPathName(),
                                            [result](const juce::Result& outcome) { *result = outcome; }));
        // The call has returned while the copy runs; the lock the views poll under is free.
        ASSERT_TRUE(slow.started.wait(20000)) << logLines().joinIntoString("\n");
        // The thread's rules take the lock now and then; the copy must not hold it throughout.
        ASSERT_TRUE(eventually([&] {
            if (!manager->lock.tryEnter())
                return false;
            manager->lock.exit();
            return true;
        })) << "the copy runs under the manager lock";
        EXPECT_EQ(statuses().at(record.id).info.destination, record.destination);
        // Asked again meanwhile (a second click), the move waits its turn instead of being dropped.
        auto second = std::make_shared<std::optional<juce::Result>>();
        EXPECT_TRUE(manager->moveDownloadTo(record.id, elsewhere.getFullPathName(),
                                            [second](const juce::Result& outcome) { *second = outcome; }));
        EXPECT_FALSE(result->has_value());

        slow.release.signal();
        ASSERT_TRUE(eventually([&] { return result->has_value() && second->has_value(); }));
        EXPECT_EQ((*second)->wasOk(), c.failure.isEmpty()) << "the second move meets what the first met";
        const auto moved = elsewhere.getChildFile(juce::File(record.destination).getFileName());
        if (c.failure.isEmpty())
        {
            EXPECT_TRUE((*result)->wasOk());
            EXPECT_EQ(statuses().at(record.id).info.destination, moved.getFullPathName());
            EXPECT_EQ(storedDownloads().at(record.id).destination, moved.getFullPathName());
            EXPECT_EQ(moved.loadFileAsString(), "partial");
        }
        else
        {
            // Nothing is lost: the file and the record stay where they were, and the caller hears why.
            EXPECT_TRUE((*result)->getErrorMessage().contains(c.failure));
            EXPECT_EQ(statuses().at(record.id).info.destination, record.destination);
            EXPECT_EQ(storedDownloads().at(record.id).destination, record.destination);
            EXPECT_EQ(juce::File(record.destination).loadFileAsString(), "partial");
        }
        manager.reset();
    }
}

TEST_F(ManagerOperationsTest, AMoveAskedForWhileTheDownloadStopsForARemovalOrResetGoesFirst)
{
    struct Case
    {
        const char* reason;
        std::function<void(Manager&, const juce::String&)> ask;
    };
    const Case cases[] = {
        { "Deleted", [](Manager& m, const juce::String& id) { m.removeDownload(id); } },
        { "Reset", [](Manager& m, const juce::String& id) { m.resetDownload(id); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        auto slowMove = std::make_shared<SlowMove>();
        auto& slow = *slowMove;
        auto env = environment();
        env.moveFile = [slowMove](const juce::File& source, const juce::File& target) { return slowMove->move(source, target); };
        const auto record = trickleRecord(juce::String("held-") + c.reason + ".bin");
        storeDownloads({ record });
        manager = std::make_unique<Manager>(env);
        manager->init();
        ASSERT_TRUE(eventually([&] { return statuses().at(record.id).info.getBytesDone() > 0; }));

        const auto elsewhere = home.getFolder().getChildFile("Elsewhere");
        elsewhere.createDirectory();
        auto result = std::make_shared<std::optional<juce::Result>>();
        auto accepted = std::make_shared<std::atomic<bool>>(false);
        // The move is asked for right when the manager's thread waits for the download to stop.
        log.onceLogged("(" + juce::String(c.reason) + ")", [this, accepted, result, id = record.id, path = elsewhere.getFullPathName()] {
            *accepted = manager->moveDownloadTo(id, path, [result](const juce::Result& outcome) { *result = outcome; });
        });
        c.ask(*manager, record.id);
        ASSERT_TRUE(slow.started.wait(20000)) << logLines().joinIntoString("\n");
        ASSERT_TRUE(*accepted);

        // While the file is on its way, the download stays whole: neither freed nor reset.
        EXPECT_TRUE(statuses().count(record.id) == 1);
        EXPECT_TRUE(juce::File(record.destination).existsAsFile());
        slow.release.signal();
        ASSERT_TRUE(eventually([&] { return result->has_value(); }));
        EXPECT_TRUE((*result)->wasOk()) << (*result)->getErrorMessage();

        // Then what was asked for first is carried out.
        const auto moved = elsewhere.getChildFile(juce::File(record.destination).getFileName());
        if (juce::String(c.reason) == "Deleted")
        {
            EXPECT_TRUE(eventually([&] { return statuses().count(record.id) == 0; }));
            EXPECT_TRUE(moved.existsAsFile()) << "a removal keeps the file";
        }
        else
        {
            EXPECT_EQ(statuses().at(record.id).info.destination, moved.getFullPathName());
        }
        manager.reset();
    }
}

TEST_F(ManagerOperationsTest, OpeningAndRevealingGoThroughTheOpener)
{
    auto record = knownRecord("a.bin", 100);
    markComplete(record);
    juce::File(record.destination).replaceWithText("done");
    storeDownloads({ record });
    setSetting("max_concurrent_downloads", 0);
    start();

    EXPECT_TRUE(manager->executeDownload(record.id));
    EXPECT_TRUE(manager->revealDownload(record.id));
    EXPECT_FALSE(manager->executeDownload("unknown"));
    EXPECT_EQ(opener.getOpened(), juce::Array<juce::File> { juce::File(record.destination) });
    EXPECT_EQ(opener.getRevealed(), juce::Array<juce::File> { juce::File(record.destination) });

    opener.setSucceeds(false);
    EXPECT_FALSE(manager->executeDownload(record.id));
}

TEST_F(ManagerOperationsTest, RetryClearsAFailure)
{
    auto record = fastRecord("a.bin", 1000);
    record.error = DownloadInfo::httpError;
    record.httpErrorCode = 503;
    storeDownloads({ record });
    start();

    juce::Thread::sleep(200);
    EXPECT_EQ(statusOf(record.id), DownloadStatus::failed) << "a failed download is not started";
    manager->retryDownload(record.id);
    EXPECT_TRUE(eventually([&] { return statusOf(record.id) == DownloadStatus::finished; }));
    EXPECT_EQ(storedDownloads().at(record.id).httpErrorCode, 0);
}

TEST_F(ManagerOperationsTest, UpdateCheckRequestsReachTheHook)
{
    setSetting("max_concurrent_downloads", 0);
    start();
    EXPECT_TRUE(manager->isUpdateCheckRequested()) << "a new manager asks for a check";

    std::atomic<int> calls { 0 };
    std::atomic<bool> lastManual { false };
    manager->setUpdateCheckHook([&](bool manual) {
        lastManual = manual;
        ++calls;
    });
    ASSERT_TRUE(eventually([&] { return calls == 1; }));
    EXPECT_FALSE(lastManual);
    EXPECT_FALSE(manager->isUpdateCheckRequested());

    manager->requestUpdateCheck(true);
    ASSERT_TRUE(eventually([&] { return calls == 2; }));
    EXPECT_TRUE(lastManual);
    manager->requestUpdateCheck(false);
    ASSERT_TRUE(eventually([&] { return calls == 3; }));
    EXPECT_TRUE(lastManual) << "once the user asked, every later check answers as asked for";
    EXPECT_FALSE(manager->isCheckingForUpdates());
}
