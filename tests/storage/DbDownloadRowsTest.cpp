#include "DbTestFixture.h"
#include "LogCapture.h"
#include "RawRows.h"
#include "SecretCipher.h"

#include <algorithm>
#include <limits>
#include <thread>
#include <tuple>

namespace
{
const juce::String testKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

juce::String utf8(const char* bytes)
{
    return juce::String::fromUTF8(bytes);
}

auto fields(const DownloadInfo& d)
{
    return std::make_tuple(d.id, d.source, d.original, d.destination, d.referer, d.username, d.password,
                           d.headers, d.queueId, d.downloadOrder, d.length, d.chunkSize, d.chunks, d.paused,
                           d.canResume, d.needsInfo, d.error, d.httpErrorCode, d.maxDownloadRate, d.schedule,
                           d.validator, d.suggestedName, d.failureCause, d.moveTarget);
}

// Every field distinct from its neighbours and from the empty record, so a swapped or dropped
// field shows.
DownloadInfo fullRecord(const juce::String& id)
{
    DownloadInfo info;
    info.id = id;
    info.source = utf8("https://m\xc3\xbcller.example/f\xc3\xa4hre.zip?t=1&x=\"y\"");
    info.original = "https://short.example/r";
    info.destination = utf8("/home/u/Downloads/it's \xe2\x82\xac.zip");
    info.referer = "https://ref.example/";
    info.username = utf8("J\xc3\xbcrgen");
    info.password = "p,w\"d: 1\r";
    info.headers.set("Cookie", "a=1; b=\"2,3\"");
    info.headers.set("User-Agent", utf8("Mozilla \xe2\x82\xac"));
    info.queueId = 3;
    info.downloadOrder = 4;
    info.length = 9'000'000'000LL;
    info.chunkSize = 3'000'000'000LL;
    info.chunks = { 0, 5, 700, -1, 2'999'999'999LL };
    info.paused = true;
    info.canResume = true;
    info.needsInfo = true;
    info.error = DownloadInfo::httpError;
    info.httpErrorCode = 503;
    info.maxDownloadRate = 262144;
    info.schedule = "1,0,1,0,1,0,1,1320,120,1";
    info.validator = utf8("\"etag-\xc3\xa9,1\"");
    info.suggestedName = utf8("r\xc3\xa9sum\xc3\xa9.pdf");
    info.failureCause = 4;
    info.moveTarget = utf8("/media/usb/it's \xe2\x82\xac.zip");
    return info;
}

// The record of a download just handed in: unknown length, one empty chunk, nothing secret.
DownloadInfo freshRecord(const juce::String& id)
{
    DownloadInfo info("http://plain.example/file.bin", "/tmp/file.bin", 1);
    info.id = id;
    return info;
}

const DownloadInfo* findById(const std::vector<DownloadInfo>& downloads, const juce::String& id)
{
    const auto found = std::find_if(downloads.begin(), downloads.end(), [&](const auto& d) { return d.id == id; });
    return found != downloads.end() ? &*found : nullptr;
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

// Records, for each log line, whether another thread could take the database lock then.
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

class DbDownloadRowsTest : public DbTestFixture
{
protected:
    void SetUp() override
    {
        Db::init();
        db.encryptionKey = testKey;
    }

    std::string raw(const std::string& sql) const { return rawValue(databaseFile(), sql); }

    // Adds a row by hand, as a damaged or hand-edited file would hold it.
    void insertRawRow(const std::string& id, const std::string& columns, const std::string& values)
    {
        execute("INSERT INTO downloads (id, source, original, destination, referer, username, password, "
                "length, canResume, chunkSize, chunks, headers, paused, schedule"
                + columns + ") VALUES ('" + id + "', 's', 'o', 'd', 'r', '', '', 0, 0, 0, '', '', 0, ''"
                + values + ")");
    }

    Db& db = *Db::getInstance();
};
} // namespace

TEST_F(DbDownloadRowsTest, EveryFieldComesBackFromItsRow)
{
    DownloadInfo empty;
    empty.id = "empty";
    const std::vector<DownloadInfo> saved { fullRecord("full"), freshRecord("fresh"), empty };
    db.setDownloads(saved);

    const auto loaded = db.getDownloads();
    ASSERT_EQ(loaded.size(), 3u);
    for (const auto& expected : saved)
    {
        const auto* found = findById(loaded, expected.id);
        ASSERT_NE(found, nullptr) << expected.id;
        EXPECT_EQ(fields(*found), fields(expected)) << expected.id;
    }
    EXPECT_EQ(findById(loaded, "fresh")->length, -1);
    EXPECT_EQ(findById(loaded, "fresh")->chunks, juce::Array<juce::int64> { 0 });
    EXPECT_TRUE(findById(loaded, "empty")->chunks.isEmpty());
}

TEST_F(DbDownloadRowsTest, RowsHoldPlainNumbersAndCiphertextForSecrets)
{
    auto oneHeader = freshRecord("h");
    oneHeader.username = "alice";
    oneHeader.headers.set("Cookie", "session=abc");
    db.setDownloads({ fullRecord("full"), freshRecord("fresh"), oneHeader });

    EXPECT_EQ(raw("SELECT chunks FROM downloads WHERE id = 'full'"), "0,5,700,-1,2999999999");
    EXPECT_EQ(raw("SELECT length || '|' || chunkSize || '|' || paused || '|' || canResume || '|' || needsInfo "
                  "|| '|' || error || '|' || httpErrorCode || '|' || maxDownloadRate FROM downloads WHERE id = 'full'"),
              "9000000000|3000000000|1|1|1|3|503|262144");
    EXPECT_EQ(raw("SELECT length || '|' || chunks || '|' || username || '|' || password || '|' || headers "
                  "FROM downloads WHERE id = 'fresh'"),
              "-1|0|||") << "empty secrets and no headers are stored as empty texts";

    const auto username = raw("SELECT username FROM downloads WHERE id = 'h'");
    const auto headers = raw("SELECT headers FROM downloads WHERE id = 'h'");
    EXPECT_EQ(headers.find("session"), std::string::npos);
    EXPECT_EQ(username.find("alice"), std::string::npos);
    EXPECT_EQ(SecretCipher::decrypt(juce::String(headers), testKey), "Cookie: session=abc")
        << "one header is stored as name, colon, blank, value, without a line end";
    EXPECT_EQ(SecretCipher::decrypt(juce::String(username), testKey), "alice");

    for (const auto& column : { "username", "password", "headers" })
    {
        const auto stored = raw(std::string("SELECT ") + column + " FROM downloads WHERE id = 'full'");
        EXPECT_FALSE(stored.empty()) << column;
        EXPECT_EQ(stored.find("rgen"), std::string::npos) << column;
        EXPECT_EQ(stored.find("Cookie"), std::string::npos) << column;
        EXPECT_EQ(stored.find("p,w"), std::string::npos) << column;
    }
    EXPECT_EQ(raw("SELECT schedule FROM downloads WHERE id = 'full'"), "1,0,1,0,1,0,1,1320,120,1")
        << "the schedule is not secret";
}

TEST_F(DbDownloadRowsTest, SavingAgainReplacesTheRowAndReplaceAndDeleteWorkOnOneRow)
{
    auto record = fullRecord("a");
    db.setDownloads({ record });
    record.headers.clear();
    record.chunks = { 42 };
    record.paused = false;
    record.username = {};
    db.setDownloads({ record });
    EXPECT_TRUE(db.replaceDownload(freshRecord("b")));

    auto loaded = db.getDownloads();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(fields(*findById(loaded, "a")), fields(record));

    EXPECT_TRUE(db.deleteDownload("a"));
    EXPECT_TRUE(db.deleteDownload("never-there"));
    loaded = db.getDownloads();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].id, "b");
}

TEST_F(DbDownloadRowsTest, AFailingRecordIsLoggedOnceAndTheOthersAreStillWritten)
{
    execute("CREATE TRIGGER refuse_b BEFORE INSERT ON downloads WHEN NEW.id = 'b' "
            "BEGIN SELECT RAISE(ABORT, 'no room for b'); END");
    LockWatchingLog log(db);

    db.setDownloads({});
    EXPECT_TRUE(log.getLines().isEmpty()) << "an empty list writes and logs nothing";

    db.setDownloads({ fullRecord("a"), fullRecord("b"), freshRecord("c") });

    EXPECT_EQ(log.getLines(), juce::StringArray { "no room for b" });
    EXPECT_EQ(log.lockFree, std::vector<bool> { true });
    const auto loaded = db.getDownloads();
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_NE(findById(loaded, "a"), nullptr);
    EXPECT_NE(findById(loaded, "c"), nullptr);

    EXPECT_FALSE(db.replaceDownload(freshRecord("b")));
    EXPECT_EQ(log.getLines().size(), 2);
}

TEST_F(DbDownloadRowsTest, FailuresOfDeleteAreLoggedAndReadsRaiseWithTheLockReleased)
{
    db.setDownloads({ freshRecord("a") });
    execute("CREATE TRIGGER keep BEFORE DELETE ON downloads BEGIN SELECT RAISE(ABORT, 'kept'); END");
    LockWatchingLog log(db);
    EXPECT_FALSE(db.deleteDownload("a"));
    EXPECT_EQ(log.getLines(), juce::StringArray { "kept" });
    EXPECT_EQ(log.lockFree, std::vector<bool> { true });

    execute("DROP TABLE downloads");
    try
    {
        db.getDownloads();
        FAIL() << "the read of a missing table went through";
    }
    catch (const DbError& e)
    {
        EXPECT_STREQ(e.what(), "no such table: downloads");
    }
    EXPECT_TRUE(lockIsFreeForOtherThreads(db));
}

TEST_F(DbDownloadRowsTest, DamagedRowsLoadWithoutHarmingTheOthers)
{
    db.setDownloads({ fullRecord("good") });
    // Quotes keep a comma inside one token; whatever is not a number reads as atoll reads it.
    insertRawRow("chunks", "", "");
    execute("UPDATE downloads SET chunks = '12,\"3,4\",abc, 7x,99999999999999999999999,-7,' WHERE id = 'chunks'");
    insertRawRow("numbers", ", queueId, downloadOrder, error, httpErrorCode, maxDownloadRate, needsInfo",
                 ", 4294967297, -99999999999, 'abc', 1e300, '12abc', 5");
    execute("UPDATE downloads SET paused = -3, length = 'x', headers = 'not a stored secret', "
            "username = '40.@@@@', canResume = '', source = CAST(X'68FF74C3' AS TEXT) WHERE id = 'numbers'");

    const auto loaded = db.getDownloads();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(fields(*findById(loaded, "good")), fields(fullRecord("good")));

    const auto& chunks = *findById(loaded, "chunks");
    EXPECT_EQ(chunks.chunks,
              (juce::Array<juce::int64> { 12, 0, 0, 7, std::numeric_limits<juce::int64>::max(), -7, 0 }));

    const auto& numbers = *findById(loaded, "numbers");
    EXPECT_EQ(numbers.queueId, std::numeric_limits<int>::max()) << "clamped, not cut to its low bits (1)";
    EXPECT_EQ(numbers.downloadOrder, std::numeric_limits<int>::min());
    EXPECT_EQ(numbers.error, 0);
    EXPECT_EQ(numbers.httpErrorCode, std::numeric_limits<int>::max());
    EXPECT_EQ(numbers.maxDownloadRate, 12);
    EXPECT_TRUE(numbers.needsInfo) << "every value but 0 is true";
    EXPECT_TRUE(numbers.paused);
    EXPECT_FALSE(numbers.canResume);
    EXPECT_EQ(numbers.length, 0);
    EXPECT_EQ(numbers.headers.size(), 0);
    EXPECT_EQ(numbers.username, "");
    EXPECT_TRUE(numbers.source.startsWith("h")) << "bytes that are not UTF-8 still read";
}

TEST_F(DbDownloadRowsTest, AnOverlongChunkListIsCutAndLogged)
{
    insertRawRow("long", "", "");
    {
        auto connection = DbStorage(databaseFile()).open();
        auto statement = connection.prepare("UPDATE downloads SET chunks = ? WHERE id = 'long'");
        std::string text = "1";
        for (int i = 0; i < DownloadInfo::maxChunkCount; ++i)
            text += ",1";
        statement.bind(1, text);
        statement.step();
    }
    LogCapture log;

    const auto loaded = db.getDownloads();

    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].chunks.size(), DownloadInfo::maxChunkCount);
    EXPECT_EQ(loaded[0].getBytesDone(), DownloadInfo::maxChunkCount);
    ASSERT_EQ(log.getLines().size(), 1);
    EXPECT_TRUE(log.getLines()[0].contains("long"));
}

TEST_F(DbDownloadRowsTest, WithoutTheKeyStoredSecretsAreNotOverwritten)
{
    db.setDownloads({ fullRecord("secret") });
    const auto storedPassword = raw("SELECT password FROM downloads WHERE id = 'secret'");

    // A Db made again after shut-down, before any key is set.
    Db::deleteInstance();
    auto& fresh = *Db::getInstance();
    LogCapture log;
    auto changed = fullRecord("secret");
    changed.paused = false;
    fresh.setDownloads({ changed, freshRecord("plain") });

    EXPECT_EQ(raw("SELECT password || '|' || paused FROM downloads WHERE id = 'secret'"), storedPassword + "|1");
    EXPECT_EQ(raw("SELECT count(*) FROM downloads WHERE id = 'plain'"), "1") << "a record without secrets is written";
    ASSERT_EQ(log.getLines().size(), 1);
    EXPECT_TRUE(log.getLines()[0].contains("secret"));
}

namespace
{
// SQLite's file change counter: it moves once for every transaction that changed the file.
juce::uint32 fileChangeCounter()
{
    juce::FileInputStream in(Db::getDatabaseFile());
    in.setPosition(24);
    juce::uint8 bytes[4] {};
    in.read(bytes, 4);
    return juce::ByteOrder::bigEndianInt(bytes);
}
} // namespace

TEST_F(DbDownloadRowsTest, ManyRowsAreOneTransactionAndUnchangedRowsAreNotWrittenAgain)
{
    execute("CREATE TABLE row_writes (id TEXT)");
    execute("CREATE TRIGGER count_writes AFTER INSERT ON downloads BEGIN INSERT INTO row_writes VALUES (NEW.id); END");
    const auto writes = [this] { return std::stoi(raw("SELECT count(*) FROM row_writes")); };

    std::vector<DownloadInfo> records;
    for (int i = 0; i < 200; ++i)
        records.push_back(i % 2 == 0 ? fullRecord("full" + juce::String(i)) : freshRecord("fresh" + juce::String(i)));

    auto counter = fileChangeCounter();
    db.setDownloads(records);
    EXPECT_EQ(fileChangeCounter(), counter + 1) << "every row in one transaction";
    EXPECT_EQ(writes(), 200);

    counter = fileChangeCounter();
    db.setDownloads(records);
    EXPECT_TRUE(db.replaceDownload(records[3]));
    EXPECT_EQ(writes(), 200) << "unchanged rows are not written again";
    EXPECT_EQ(fileChangeCounter(), counter);

    // A changed record, one whose row was deleted meanwhile, and a new one are written.
    records[4].chunks.set(1, 99);
    records[5].headers.set("Cookie", "changed=1");
    EXPECT_TRUE(db.deleteDownload(records[6].id));
    records.push_back(freshRecord("new"));
    db.setDownloads(records);
    EXPECT_EQ(writes(), 204);
    auto loaded = db.getDownloads();
    ASSERT_EQ(loaded.size(), records.size());
    for (const auto& record : records)
    {
        const auto* stored = findById(loaded, record.id);
        ASSERT_NE(stored, nullptr) << record.id;
        EXPECT_EQ(fields(*stored), fields(record)) << record.id;
    }

    // Another instance knows the rows it loaded; a damaged row loads differently from what it
    // holds, so saving the loaded records writes that one again.
    execute("UPDATE downloads SET chunks = '1,x' WHERE id = 'full8'");
    Db::deleteInstance();
    Db::init();
    auto& reopened = *Db::getInstance();
    reopened.encryptionKey = testKey;
    loaded = reopened.getDownloads();
    reopened.setDownloads(loaded);
    EXPECT_EQ(writes(), 205);
    EXPECT_EQ(raw("SELECT chunks FROM downloads WHERE id = 'full8'"), "1,0");
}
