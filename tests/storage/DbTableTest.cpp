#include "DbTestFixture.h"
#include "LogCapture.h"

#include <thread>
#include <tuple>

namespace
{
auto fields(const DbDownload& d)
{
    return std::tie(d.id, d.source, d.original, d.destination, d.referer, d.username, d.password, d.headers,
                    d.queueId, d.downloadOrder, d.length, d.chunkSize, d.chunks, d.paused, d.canResume, d.error,
                    d.needsInfo, d.httpErrorCode, d.maxDownloadRate, d.schedule, d.validator, d.suggestedName,
                    d.failureCause, d.moveTarget);
}

auto fields(const DbQueue& q)
{
    return std::tie(q.id, q.name, q.paused, q.maxDownloadRate, q.schedule, q.overrideDownloadLocation,
                    q.downloadLocation);
}

// Every member distinct, so a column bound to the wrong member shows.
DbDownload sampleDownload(const std::string& id)
{
    return { id, "http://example.com/a?b=1", "http://example.com/a", "/home/u/Downloads/a.bin", "http://ref/",
             "40.user", "40.pass", "40.headers", 3, 4, 9'000'000'000LL, 3'000'000'000LL, "1,2,3", true, true, 2,
             true, 404, 131072, "1,0,0,0,0,0,0,540,1020,1", "\"etag-1\"",
             "browser name.bin", 5, "/mnt/other/a.bin" };
}

bool lockIsFreeForOtherThreads(Db& db)
{
    bool free = false;
    std::thread([&] {
        free = db.lock.tryEnter();
        if (free)
            db.lock.exit();
    }).join();
    return free;
}

class DbTableTest : public DbTestFixture
{
protected:
    void SetUp() override { Db::init(); }
    Db& db = *Db::getInstance();
    DbStorage storage = db.db();
};
} // namespace

TEST_F(DbTableTest, DownloadRowsKeepEveryColumnThroughReplace)
{
    auto download = sampleDownload("id-1");
    // Quotes and SQL in values are data: they are bound, never spliced into statements.
    download.destination = "/tmp/it's \"quoted\"'); DROP TABLE downloads; --";
    download.source = juce::String::fromUTF8("http://b\xc3\xbc\x63her.example/\xe2\x82\xac").toStdString();
    download.length = -1;
    storage.replace(download);
    storage.replace(sampleDownload("id-2"));

    EXPECT_EQ(fields(storage.get<DbDownload>("id-1")), fields(download));
    EXPECT_EQ(storage.getAll<DbDownload>().size(), 2u);

    download.paused = false;
    download.chunks = "7";
    storage.replace(download);
    EXPECT_EQ(fields(storage.get<DbDownload>("id-1")), fields(download));
    EXPECT_EQ(storage.getAll<DbDownload>().size(), 2u) << "replace rewrote the row, added none";

    storage.remove<DbDownload>("id-1");
    EXPECT_THROW(storage.get<DbDownload>("id-1"), DbNotFoundError);
    EXPECT_EQ(storage.getAll<DbDownload>().size(), 1u);
}

TEST_F(DbTableTest, QueueRowsGetTheirIdOnInsertAndUpdateByIt)
{
    DbQueue queue { 99, "Night", true, 65536, "1,1,1,1,1,1,1,1320,360,1", true, "Downloads/night/" };
    const auto id = storage.insert(queue);
    const auto other = storage.insert(DbQueue { 0, "Other", false, -1, "", false, "" });
    EXPECT_EQ(id, 1) << "the id in the record is not written";
    EXPECT_EQ(other, 2);

    queue.id = static_cast<int>(id);
    EXPECT_EQ(fields(storage.get<DbQueue>(queue.id)), fields(queue));

    queue.name = "Day, \"quoted\"";
    queue.paused = false;
    queue.maxDownloadRate = -1;
    queue.downloadLocation = "";
    storage.update(queue);
    EXPECT_EQ(fields(storage.get<DbQueue>(queue.id)), fields(queue));
    EXPECT_EQ(storage.get<DbQueue>(2).name, "Other") << "update touches only its own row";

    storage.update(DbQueue { 42, "nobody", false, 0, "", false, "" });
    EXPECT_EQ(storage.getAll<DbQueue>().size(), 2u) << "an update of a missing id adds nothing";
}

TEST_F(DbTableTest, LoginsAndSettingsAreKeyedByText)
{
    storage.replace(DbLogin { "alice", "40.pw", "example.com" });
    storage.replace(DbLogin { "bob", "40.pw2", "example.com" });
    const auto login = storage.get<DbLogin>(std::string("example.com"));
    EXPECT_EQ(login.username, "bob");
    EXPECT_EQ(login.password, "40.pw2");
    EXPECT_THROW(storage.get<DbLogin>("other.example"), DbNotFoundError);

    storage.replace(DbSetting { "max_concurrent_downloads", "4" });
    storage.replace(DbSetting { "max_concurrent_downloads", "6" });
    const auto settings = storage.getAll<DbSetting>();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].value, "6");
}

TEST_F(DbTableTest, NotFoundIsNotADatabaseError)
{
    try
    {
        storage.get<DbLogin>("nothing.example");
        FAIL() << "no row, yet no exception";
    }
    catch (const DbError&)
    {
        FAIL() << "a missing row was reported as a database failure";
    }
    catch (const DbNotFoundError&)
    {
    }
}

TEST_F(DbTableTest, FailuresCarrySqliteMessageExactly)
{
    execute("CREATE TRIGGER refuse_queues BEFORE INSERT ON queues BEGIN SELECT RAISE(ABORT, 'boom'); END");
    execute("CREATE TRIGGER refuse_downloads BEFORE INSERT ON downloads BEGIN SELECT RAISE(ABORT, 'no room'); END");

    struct Case { const char* name; std::function<void()> operation; const char* message; };
    const Case cases[] = {
        { "insert", [&] { storage.insert(DbQueue {}); }, "boom" },
        { "replace", [&] { storage.replace(sampleDownload("x")); }, "no room" },
        { "missing table", [&] { execute("DROP TABLE categories"); storage.getAll<DbCategory>(); },
          "no such table: categories" },
    };
    for (const auto& c : cases)
    {
        try
        {
            c.operation();
            ADD_FAILURE() << c.name << " went through";
        }
        catch (const DbError& e)
        {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_TRUE(lockIsFreeForOtherThreads(db)) << c.name;
    }
}

TEST_F(DbTableTest, WithStorageRaisesAfterReleasingTheLock)
{
    execute("CREATE TRIGGER refuse BEFORE INSERT ON queues BEGIN SELECT RAISE(ABORT, 'boom'); END");
    try
    {
        db.withStorage([](DbStorage& s) { return s.insert(DbQueue {}); });
        FAIL() << "insert went through";
    }
    catch (const DbError& e)
    {
        EXPECT_STREQ(e.what(), "boom");
        EXPECT_TRUE(lockIsFreeForOtherThreads(db));
    }
    EXPECT_EQ(db.withStorage([](DbStorage& s) { return s.getAll<DbQueue>().size(); }), 0u);
}

TEST_F(DbTableTest, WithStorageLoggedLogsSqliteMessageAloneAfterReleasingTheLock)
{
    // Records, at the moment of each log line, whether another thread could take the lock.
    struct LockWatchingLog : LogCapture
    {
        explicit LockWatchingLog(Db& watched) : db(watched) {}
        void logMessage(const juce::String& message) override
        {
            lockFree.push_back(lockIsFreeForOtherThreads(db));
            LogCapture::logMessage(message);
        }
        Db& db;
        std::vector<bool> lockFree;
    };

    execute("CREATE TRIGGER refuse BEFORE INSERT ON queues BEGIN SELECT RAISE(ABORT, 'boom'); END");
    LockWatchingLog log(db);

    EXPECT_FALSE(db.withStorageLogged([](DbStorage& s) { s.insert(DbQueue {}); }));
    EXPECT_FALSE(db.withStorageLogged([](DbStorage& s) { s.get<DbLogin>("nobody"); }));
    EXPECT_TRUE(db.withStorageLogged([](DbStorage& s) { s.replace(DbSetting { "k", "v" }); }));

    EXPECT_EQ(log.getLines(), (juce::StringArray { "boom", "Not found" }));
    EXPECT_EQ(log.lockFree, (std::vector<bool> { true, true }));
}
