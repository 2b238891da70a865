#include "DbTestFixture.h"
#include "RawRows.h"

#include <algorithm>
#include <thread>
#include <tuple>

namespace
{
auto fields(const QueueInfo& q)
{
    return std::make_tuple(q.id, q.name, q.paused, q.maxDownloadRate, q.schedule, q.overrideDownloadLocation,
                           q.downloadLocation);
}

QueueInfo mainQueue()
{
    QueueInfo info;
    info.id = 1;
    info.name = "<main>";
    info.maxDownloadRate = -1;
    return info;
}

QueueInfo namedQueue(const juce::String& name)
{
    QueueInfo info;
    info.id = -1;
    info.name = name;
    info.maxDownloadRate = -1;
    return info;
}

std::vector<int> idsOf(std::vector<QueueInfo> queues)
{
    std::vector<int> ids;
    for (const auto& queue : queues)
        ids.push_back(queue.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

const QueueInfo& byId(const std::vector<QueueInfo>& queues, int id)
{
    const auto found = std::find_if(queues.begin(), queues.end(), [id](const auto& q) { return q.id == id; });
    if (found == queues.end())
        throw std::runtime_error("no queue " + std::to_string(id));
    return *found;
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

class DbQueueRowsTest : public DbTestFixture
{
protected:
    void SetUp() override { Db::init(); }

    std::vector<std::string> rawQueues() const
    {
        return rawRows(databaseFile(), "SELECT * FROM queues ORDER BY id");
    }

    Db& db = *Db::getInstance();
};
} // namespace

TEST_F(DbQueueRowsTest, TheMainQueueIsStoredUnderIdOneWithItsValues)
{
    EXPECT_TRUE(db.getQueues().empty());
    db.insertQueueWithId(mainQueue());

    EXPECT_EQ(rawQueues(), std::vector<std::string> { "1|<main>|-1|0||0|" });
    EXPECT_EQ(db.insertQueue(namedQueue("Next")), 2) << "the id the record carries is not stored";

    auto again = mainQueue();
    again.name = "second main";
    EXPECT_THROW(db.insertQueueWithId(again), DbError) << "an explicit id never overwrites a row";
    EXPECT_EQ(rawQueues().front(), "1|<main>|-1|0||0|");
}

TEST_F(DbQueueRowsTest, NamesAndTextsComeBackUnchanged)
{
    struct Case { const char* name; const char* schedule; const char* folder; };
    const Case cases[] = {
        { "it's \"quoted\"", "", "" },
        { "a,b,,c", "1,1,1,1,1,1,1,1320,360,1", "Downloads/a,b/" },
        { "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x98\x80", "0,0,0,0,0,0,0,0,0,0", "/m\xc3\xa9\x64ia/" },
        { "x'); DROP TABLE queues; --", "", "~/" },
    };

    std::vector<QueueInfo> expected;
    for (const auto& c : cases)
    {
        auto info = namedQueue(juce::String::fromUTF8(c.name));
        info.schedule = c.schedule;
        info.downloadLocation = juce::String::fromUTF8(c.folder);
        info.overrideDownloadLocation = info.downloadLocation.isNotEmpty();
        info.paused = info.schedule.isNotEmpty();
        info.maxDownloadRate = 1024 * static_cast<int>(expected.size());
        info.id = db.insertQueue(info);
        expected.push_back(info);
    }

    const auto loaded = db.getQueues();
    ASSERT_EQ(loaded.size(), expected.size());
    for (const auto& queue : expected)
        EXPECT_EQ(fields(byId(loaded, queue.id)), fields(queue)) << queue.name;
}

TEST_F(DbQueueRowsTest, UpdateRewritesOnlyItsOwnRow)
{
    db.insertQueueWithId(mainQueue());
    auto night = namedQueue("Night");
    night.id = db.insertQueue(night);

    night.paused = true;
    night.maxDownloadRate = 256 * 1024;
    night.schedule = "1,1,1,1,1,1,1,1320,360,1";
    night.overrideDownloadLocation = true;
    night.downloadLocation = "Downloads/night/";
    db.updateQueue(night);

    EXPECT_EQ(rawQueues(), (std::vector<std::string> { "1|<main>|-1|0||0|",
                                                       "2|Night|262144|1|1,1,1,1,1,1,1,1320,360,1|1|Downloads/night/" }));

    auto gone = night;
    gone.id = 7;
    EXPECT_NO_THROW(db.updateQueue(gone)) << "no row with that id: nothing changes, nothing is raised";
    EXPECT_EQ(rawQueues().size(), 2u);
}

TEST_F(DbQueueRowsTest, DeletedIdsAreNeverGivenAgainAndAnExplicitIdFillsTheGap)
{
    // Rows without the main queue, as a file edited elsewhere may hold them.
    const auto second = db.insertQueue(namedQueue("a"));
    const auto third = db.insertQueue(namedQueue("b"));
    EXPECT_EQ(second, 1);
    db.deleteQueue(second);
    db.deleteQueue(third);
    EXPECT_EQ(db.insertQueue(namedQueue("c")), 3);

    db.insertQueueWithId(mainQueue());
    EXPECT_EQ(idsOf(db.getQueues()), (std::vector<int> { 1, 3 }));
    EXPECT_EQ(db.insertQueue(namedQueue("d")), 4);

    db.deleteQueue(42);
    EXPECT_EQ(idsOf(db.getQueues()), (std::vector<int> { 1, 3, 4 }));
}

TEST_F(DbQueueRowsTest, FailuresRaiseSqliteMessageWithTheLockReleasedAndChangeNothing)
{
    db.insertQueueWithId(mainQueue());
    auto second = namedQueue("second");
    second.id = db.insertQueue(second);
    execute("CREATE TRIGGER refuse_insert BEFORE INSERT ON queues BEGIN SELECT RAISE(ABORT, 'no insert'); END");
    execute("CREATE TRIGGER refuse_update BEFORE UPDATE ON queues BEGIN SELECT RAISE(ABORT, 'no update'); END");
    execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON queues BEGIN SELECT RAISE(ABORT, 'no delete'); END");
    const auto before = rawQueues();

    auto renamed = second;
    renamed.name = "renamed";
    struct Case { const char* name; std::function<void()> operation; const char* message; };
    const Case cases[] = {
        { "insert", [&] { db.insertQueue(namedQueue("x")); }, "no insert" },
        { "insert with id", [&] { auto q = namedQueue("x"); q.id = 9; db.insertQueueWithId(q); }, "no insert" },
        { "update", [&] { db.updateQueue(renamed); }, "no update" },
        { "delete", [&] { db.deleteQueue(second.id); }, "no delete" },
        { "read", [&] { execute("DROP TABLE queues"); db.getQueues(); }, "no such table: queues" },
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
        if (std::string(c.name) != "read")
        {
            EXPECT_EQ(rawQueues(), before) << c.name;
        }
    }
}
