#include "DbTestFixture.h"

#include <sys/stat.h>

namespace
{
mode_t modeOf(const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ(::stat(file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}

const std::vector<std::string> downloadColumns = {
    "id|TEXT|1|none|1",          "source|TEXT|1|none|0",        "original|TEXT|1|none|0",
    "destination|TEXT|1|none|0", "referer|TEXT|1|none|0",       "username|TEXT|1|none|0",
    "password|TEXT|1|none|0",    "length|INTEGER|1|none|0",     "canResume|INTEGER|1|none|0",
    "chunkSize|INTEGER|1|none|0", "chunks|TEXT|1|none|0",       "headers|TEXT|1|none|0",
    "paused|INTEGER|1|none|0",   "queueId|INTEGER|1|1|0",       "downloadOrder|INTEGER|1|0|0",
    "error|INTEGER|1|0|0",       "needsInfo|INTEGER|1|0|0",     "httpErrorCode|INTEGER|1|0|0",
    "maxDownloadRate|INTEGER|1|-1|0", "schedule|TEXT|1|none|0", "validator|TEXT|1|''|0",
    "suggestedName|TEXT|1|''|0", "failureCause|INTEGER|1|0|0", "moveTarget|TEXT|1|''|0",
};

// The downloads table as an older version made it: without the seven columns that have defaults.
const char* oldDownloadsTable =
    "CREATE TABLE downloads (id TEXT PRIMARY KEY NOT NULL, source TEXT NOT NULL, original TEXT NOT NULL,"
    " destination TEXT NOT NULL, referer TEXT NOT NULL, username TEXT NOT NULL, password TEXT NOT NULL,"
    " length INTEGER NOT NULL, canResume INTEGER NOT NULL, chunkSize INTEGER NOT NULL, chunks TEXT NOT NULL,"
    " headers TEXT NOT NULL, paused INTEGER NOT NULL, schedule TEXT NOT NULL)";

std::string schemaText()
{
    SqliteConnection connection(Db::getDatabaseFile().getFullPathName().toStdString());
    auto statement = connection.prepare("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)");
    std::string text;
    if (statement.step())
        statement.read(0, text);
    return text;
}

using DbSchemaSyncTest = DbTestFixture;
} // namespace

TEST_F(DbSchemaSyncTest, FirstRunCreatesPrivateFolderFileAndEveryTable)
{
    ASSERT_FALSE(databaseFile().getParentDirectory().exists());
    Db::init();

    EXPECT_EQ(databaseFile(), home.getFolder().getChildFile(".config/kel/kel.db"));
    EXPECT_EQ(modeOf(databaseFile().getParentDirectory()), 0700u);
    EXPECT_EQ(modeOf(databaseFile()), 0600u);

    EXPECT_EQ(describeColumns("downloads"), downloadColumns);
    EXPECT_EQ(describeColumns("queues"), (std::vector<std::string> {
        "id|INTEGER|1|none|1", "name|TEXT|1|none|0", "maxDownloadRate|INTEGER|1|none|0", "paused|INTEGER|1|none|0",
        "schedule|TEXT|1|none|0", "overrideDownloadLocation|INTEGER|1|0|0", "downloadLocation|TEXT|1|''|0" }));
    EXPECT_EQ(describeColumns("logins"), (std::vector<std::string> {
        "domain|TEXT|1|none|1", "username|TEXT|1|none|0", "password|TEXT|1|none|0" }));
    EXPECT_EQ(describeColumns("settings"), (std::vector<std::string> { "key|TEXT|1|none|1", "value|TEXT|1|none|0" }));
    EXPECT_EQ(describeColumns("categories"), (std::vector<std::string> {
        "id|INTEGER|1|none|1", "name|TEXT|1|none|0", "downloadPath|TEXT|1|none|0", "rememberPath|INTEGER|1|1|0",
        "extensions|TEXT|1|none|0", "matchingWebsites|TEXT|1|none|0" }));
    EXPECT_NE(schemaText().find("AUTOINCREMENT"), std::string::npos);

    auto* db = Db::getInstance();
    EXPECT_EQ(db->settingsCache.size(), 0);
    EXPECT_TRUE(db->db().getAll<DbCategory>().empty());
}

TEST_F(DbSchemaSyncTest, LooseModesLeftByEarlierRunsAreTightenedAtStart)
{
    const auto folder = databaseFile().getParentDirectory();
    ASSERT_TRUE(folder.createDirectory());
    Db::init();
    Db::deleteInstance();

    const auto companion = [](const char* suffix) { return databaseFile().getSiblingFile(juce::String("kel.db") + suffix); };
    ASSERT_TRUE(companion("-journal").create());
    ASSERT_TRUE(companion("-wal").create());
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0755), 0);
    for (const auto& file : { databaseFile(), companion("-journal"), companion("-wal") })
        ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0644), 0);

    Db::init();

    EXPECT_EQ(modeOf(folder), 0700u);
    for (const auto& file : { databaseFile(), companion("-journal"), companion("-wal") })
        EXPECT_EQ(modeOf(file), 0600u) << file.getFileName();
}

TEST_F(DbSchemaSyncTest, AFolderOrFileThatIsASymbolicLinkIsRefusedNotFollowed)
{
    const auto folder = databaseFile().getParentDirectory();
    const auto elsewhere = home.getFolder().getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_EQ(::chmod(elsewhere.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_TRUE(folder.getParentDirectory().createDirectory());

    struct Case { const char* what; juce::File link; juce::File target; };
    const Case cases[] = {
        { "the folder", folder, elsewhere },
        { "the database file", databaseFile(), elsewhere.getChildFile("kel.db") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.link == databaseFile())
        {
            ASSERT_TRUE(folder.createDirectory());
        }
        ASSERT_EQ(::symlink(c.target.getFullPathName().toRawUTF8(), c.link.getFullPathName().toRawUTF8()), 0);

        try
        {
            Db::init();
            FAIL() << "init went through";
        }
        catch (const DbInitError& e)
        {
            EXPECT_EQ(e.describe(), "The database " + databaseFile().getFullPathName().quoted() + " cannot be opened: "
                                        + c.link.getFullPathName().quoted() + " is a symbolic link");
        }
        EXPECT_EQ(modeOf(elsewhere), 0755u) << "nothing behind the link was changed";
        EXPECT_FALSE(elsewhere.getChildFile("kel.db").exists()) << "nothing was stored behind the link";
        ASSERT_EQ(::unlink(c.link.getFullPathName().toRawUTF8()), 0);
        Db::deleteInstance();
    }
}

TEST_F(DbSchemaSyncTest, AFolderOrFileOfAnotherUserIsRefusedAndLeftAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a file to another user needs root";
    const uid_t otherUser = 65534;
    const auto folder = databaseFile().getParentDirectory();
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_TRUE(databaseFile().create());
    ASSERT_EQ(::chmod(databaseFile().getFullPathName().toRawUTF8(), 0644), 0);

    struct Case { const char* what; juce::File owned; };
    for (const auto& c : { Case { "the folder", folder }, Case { "the database file", databaseFile() } })
    {
        SCOPED_TRACE(c.what);
        const auto path = c.owned.getFullPathName();
        ASSERT_EQ(::chown(path.toRawUTF8(), otherUser, static_cast<gid_t>(-1)), 0);
        try
        {
            Db::init();
            FAIL() << "init went through";
        }
        catch (const DbInitError& e)
        {
            EXPECT_TRUE(e.describe().endsWith(path.quoted() + " belongs to another user")) << e.describe();
        }
        EXPECT_EQ(modeOf(c.owned), c.owned == folder ? 0755u : 0644u) << "nothing of another user's is changed";
        ASSERT_EQ(::chown(path.toRawUTF8(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        Db::deleteInstance();
    }
}

TEST_F(DbSchemaSyncTest, SecondInitKeepsEveryRowAndLoadsSettingsAsStored)
{
    Db::init();
    const auto storage = Db::getInstance()->db();
    storage.replace(DbDownload { "d1", "http://a/", "http://a/", "/tmp/a", "", "", "", "", 1, 0, 10, 5, "10", false,
                                 true, 0, false, 0, -1, "", "", "", 0, "" });
    storage.insert(DbQueue { 0, "<main>", false, -1, "", false, "" });
    storage.replace(DbLogin { "u", "p", "example.com" });
    storage.replace(DbSetting { "proxy_password", "40.ciphertext" });
    storage.replace(DbSetting { "language", "" });
    const auto schemaBefore = schemaText();

    Db::deleteInstance();
    Db::init();

    EXPECT_EQ(schemaText(), schemaBefore);
    EXPECT_EQ(storage.getAll<DbDownload>().size(), 1u);
    EXPECT_EQ(storage.getAll<DbQueue>().size(), 1u);
    EXPECT_EQ(storage.get<DbLogin>("example.com").password, "p");
    const auto& cache = Db::getInstance()->settingsCache;
    EXPECT_EQ(cache.size(), 2);
    EXPECT_EQ(cache["proxy_password"], "40.ciphertext");
    EXPECT_TRUE(cache.contains("language"));
}

TEST_F(DbSchemaSyncTest, OldTablesGainDefaultedColumnsAndKeepTheirRows)
{
    execute(oldDownloadsTable);
    execute("INSERT INTO downloads VALUES ('d1', 's', 'o', '/tmp/x', 'r', 'u', 'p', 100, 1, 50, '50,50', 'h', 1, 'sch')");
    execute("CREATE TABLE queues (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name TEXT NOT NULL,"
            " maxDownloadRate INTEGER NOT NULL, paused INTEGER NOT NULL, schedule TEXT NOT NULL)");
    execute("INSERT INTO queues (name, maxDownloadRate, paused, schedule) VALUES ('<main>', 5, 1, '')");

    Db::init();

    const auto columns = describeColumns("downloads");
    EXPECT_EQ(columns.size(), downloadColumns.size());
    EXPECT_EQ(columns.back(), downloadColumns.back()) << "added columns come last";
    const auto downloads = Db::getInstance()->db().getAll<DbDownload>();
    ASSERT_EQ(downloads.size(), 1u);
    const auto& d = downloads[0];
    EXPECT_EQ(d.id, "d1");
    EXPECT_EQ(d.length, 100);
    EXPECT_EQ(d.chunks, "50,50");
    EXPECT_EQ(d.schedule, "sch");
    EXPECT_EQ(d.queueId, 1);
    EXPECT_EQ(d.downloadOrder, 0);
    EXPECT_EQ(d.error, 0);
    EXPECT_FALSE(d.needsInfo);
    EXPECT_EQ(d.httpErrorCode, 0);
    EXPECT_EQ(d.maxDownloadRate, -1);
    EXPECT_EQ(d.validator, "") << "a row from before validators were kept resumes as it did";
    EXPECT_EQ(d.suggestedName, "");
    EXPECT_EQ(d.failureCause, 0) << "a failed row from before causes were kept shows its HTTP text";
    EXPECT_EQ(d.moveTarget, "") << "a row from before moves were recorded has none under way";

    const auto queues = Db::getInstance()->db().getAll<DbQueue>();
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_EQ(queues[0].maxDownloadRate, 5);
    EXPECT_FALSE(queues[0].overrideDownloadLocation);
    EXPECT_EQ(queues[0].downloadLocation, "");
}

TEST_F(DbSchemaSyncTest, TablesOutsideTheSimpleCasesAreRebuiltKeepingTheirRows)
{
    // queues: an extra NOT NULL column that would break every insert if it stayed;
    // logins: a missing column without a default and a NULL the new table cannot take;
    // settings: a column whose type differs.
    execute("CREATE TABLE queues (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name TEXT NOT NULL,"
            " maxDownloadRate INTEGER NOT NULL, paused INTEGER NOT NULL, schedule TEXT NOT NULL,"
            " overrideDownloadLocation INTEGER NOT NULL DEFAULT 0, downloadLocation TEXT NOT NULL DEFAULT '',"
            " colour TEXT NOT NULL)");
    execute("INSERT INTO queues VALUES (7, 'q', 3, 1, 'sched', 1, 'Downloads/', 'red')");
    execute("CREATE TABLE logins (domain TEXT PRIMARY KEY NOT NULL, username TEXT)");
    execute("INSERT INTO logins VALUES ('example.com', NULL)");
    execute("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)");
    execute("INSERT INTO settings VALUES ('theme', 'dark')");

    Db::init();

    auto* db = Db::getInstance();
    const auto queues = db->db().getAll<DbQueue>();
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_EQ(queues[0].id, 7);
    EXPECT_EQ(queues[0].name, "q");
    EXPECT_EQ(queues[0].downloadLocation, "Downloads/");
    EXPECT_TRUE(queues[0].overrideDownloadLocation);
    EXPECT_EQ(describeColumns("queues").size(), 7u);
    EXPECT_EQ(db->db().insert(DbQueue { 0, "new", false, -1, "", false, "" }), 8);

    const auto login = db->db().get<DbLogin>("example.com");
    EXPECT_EQ(login.username, "");
    EXPECT_EQ(login.password, "");
    EXPECT_EQ(describeColumns("settings")[1], "value|TEXT|1|none|0");
    EXPECT_EQ(db->settingsCache["theme"], "dark");
}

TEST_F(DbSchemaSyncTest, AutoincrementIdIsNeverGivenOutTwice)
{
    Db::init();
    auto storage = Db::getInstance()->db();
    const DbQueue queue { 0, "q", false, -1, "", false, "" };
    EXPECT_EQ(storage.insert(queue), 1);
    EXPECT_EQ(storage.insert(queue), 2);
    EXPECT_EQ(storage.insert(queue), 3);
    storage.remove<DbQueue>(3);
    EXPECT_EQ(storage.insert(queue), 4);
    storage.remove<DbQueue>(4);

    // Even a rebuild of the table keeps the counter.
    execute("ALTER TABLE queues ADD COLUMN colour TEXT");
    Db::deleteInstance();
    Db::init();
    EXPECT_EQ(describeColumns("queues").size(), 7u);
    EXPECT_EQ(storage.insert(queue), 5);
}

TEST_F(DbSchemaSyncTest, AFailureLeavesTheWholeFileAsItWas)
{
    execute(oldDownloadsTable);
    execute("INSERT INTO downloads VALUES ('d1', 's', 'o', '/tmp/x', 'r', 'u', 'p', 100, 1, 50, '50,50', 'h', 1, '')");
    // Two rows with one key cannot go into the rebuilt logins table, whose key is unique.
    execute("CREATE TABLE logins (domain TEXT, username TEXT, password TEXT)");
    execute("INSERT INTO logins VALUES ('a.com', 'u1', 'p1'), ('a.com', 'u2', 'p2')");
    const auto schemaBefore = schemaText();
    const auto bytesBefore = [] { juce::MemoryBlock b; Db::getDatabaseFile().loadFileAsData(b); return b; }();

    try
    {
        Db::init();
        FAIL() << "init went through";
    }
    catch (const DbInitError& e)
    {
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: logins_kel_rebuild.domain");
        EXPECT_EQ(e.getFile(), databaseFile());
    }

    EXPECT_EQ(schemaText(), schemaBefore) << "downloads was altered before logins failed; that is undone";
    juce::MemoryBlock bytesAfter;
    databaseFile().loadFileAsData(bytesAfter);
    EXPECT_EQ(bytesAfter, bytesBefore);
    EXPECT_EQ(Db::getInstance()->settingsCache.size(), 0);
}

TEST_F(DbSchemaSyncTest, AFileThatIsNotADatabaseIsReportedAndLeftAlone)
{
    ASSERT_TRUE(databaseFile().getParentDirectory().createDirectory());
    const juce::String content = juce::String::repeatedString("These are the user's notes, not a database. ", 200);
    ASSERT_TRUE(databaseFile().replaceWithText(content));

    try
    {
        Db::init();
        FAIL() << "init went through";
    }
    catch (const DbInitError& e)
    {
        EXPECT_STREQ(e.what(), "file is not a database");
        EXPECT_TRUE(e.describe().contains(databaseFile().getFullPathName()));
    }
    EXPECT_EQ(databaseFile().loadFileAsString(), content);
}

TEST_F(DbSchemaSyncTest, AFileLockedByAnotherConnectionIsReportedAndLeftAlone)
{
    Db::init();
    Db::deleteInstance();
    execute("ALTER TABLE queues ADD COLUMN colour TEXT"); // so that init would have work to do
    const auto schemaBefore = schemaText();

    SqliteConnection other(databaseFile().getFullPathName().toStdString());
    other.execute("BEGIN EXCLUSIVE");
    EXPECT_THROW(
        {
            try
            {
                Db::init();
            }
            catch (const DbInitError& e)
            {
                EXPECT_STREQ(e.what(), "database is locked");
                throw;
            }
        },
        DbInitError);
    other.execute("ROLLBACK");

    EXPECT_EQ(schemaText(), schemaBefore);
}

TEST_F(DbSchemaSyncTest, ARemovedFolderComesBackEmptyAndOperationsFailWithSqliteMessage)
{
    Db::init();
    ASSERT_TRUE(databaseFile().getParentDirectory().deleteRecursively());

    try
    {
        Db::getInstance()->db().getAll<DbQueue>();
        FAIL() << "read from a file without tables";
    }
    catch (const DbError& e)
    {
        EXPECT_STREQ(e.what(), "no such table: queues");
    }
    EXPECT_TRUE(databaseFile().existsAsFile());
    EXPECT_EQ(modeOf(databaseFile()), 0600u);
}
