#include "ListedDownloads.h"

#include "ManagerPartsTestSupport.h"

#include "ScopedTemporaryHome.h"

namespace
{
class ListedDownloadsTest : public ::testing::Test
{
protected:
    // Loads downloads of these names (their ids are the names) under the stored order.
    void load(const juce::StringArray& names, const juce::StringArray& storedOrder)
    {
        std::vector<std::unique_ptr<Download>> loaded;
        for (const auto& name : names)
            loaded.push_back(create(name));
        list.load(std::move(loaded), storedOrder);
    }

    std::unique_ptr<Download> create(const juce::String& name)
    {
        auto record = idleRecord(home.getFolder(), name);
        record.id = name;
        return std::make_unique<IdleDownload>(record);
    }

    ScopedTemporaryHome home;
    juce::CriticalSection lock;
    ListedDownloads list { lock };
};
}

TEST_F(ListedDownloadsTest, TheStoredOrderComesFirstAndUnnamedDownloadsFollowInLoadOrder)
{
    load({ "a", "b", "c", "d" }, { "c", "gone", "a", "c" });

    EXPECT_EQ(list.ids(), juce::StringArray({ "c", "a", "b", "d" }));
    EXPECT_EQ(list.indexOf("b"), 2);
    EXPECT_EQ(list.indexOf("gone"), -1);
    EXPECT_EQ(list.find("gone"), nullptr);
    ASSERT_NE(list.find("d"), nullptr);
    EXPECT_EQ(ListedDownloads::idOf(*list.find("d")), "d");
}

TEST_F(ListedDownloadsTest, EachMoveTellsWhereTheDownloadIsAndWhetherItMoved)
{
    load({ "a", "b", "c" }, {});
    using Move = std::function<ListedDownloads::Move()>;
    struct Case
    {
        const char* name;
        Move move;
        int index;
        bool moved;
        juce::StringArray order;
    };
    const std::vector<Case> cases {
        { "up", [&] { return list.moveUp("b"); }, 0, true, { "b", "a", "c" } },
        { "up at the top", [&] { return list.moveUp("b"); }, 0, false, { "b", "a", "c" } },
        { "up unknown", [&] { return list.moveUp("x"); }, 0, false, { "b", "a", "c" } },
        { "down", [&] { return list.moveDown("b"); }, 1, true, { "a", "b", "c" } },
        { "down at the bottom", [&] { return list.moveDown("c"); }, 2, false, { "a", "b", "c" } },
        { "down unknown", [&] { return list.moveDown("x"); }, 2, false, { "a", "b", "c" } },
        { "bottom", [&] { return list.moveToBottom("a"); }, 2, true, { "b", "c", "a" } },
        { "bottom unknown", [&] { return list.moveToBottom("x"); }, -1, false, { "b", "c", "a" } },
        { "top", [&] { return list.moveToTop("a"); }, 0, true, { "a", "b", "c" } },
        { "top at the top", [&] { return list.moveToTop("a"); }, 0, false, { "a", "b", "c" } },
        { "top unknown", [&] { return list.moveToTop("x"); }, -1, false, { "a", "b", "c" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = c.move();
        EXPECT_EQ(result.index, c.index);
        EXPECT_EQ(result.moved, c.moved);
        EXPECT_EQ(list.ids(), c.order);
    }
}

TEST_F(ListedDownloadsTest, TakenDownloadsLeaveTheListAndTheIndex)
{
    load({ "a", "b", "c" }, {});
    auto* added = list.add(create("d"));
    EXPECT_EQ(list.find("d"), added);

    const auto taken = list.take({ list.find("a"), added });

    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(list.ids(), juce::StringArray({ "b", "c" }));
    EXPECT_EQ(list.find("a"), nullptr);
    EXPECT_EQ(list.find("d"), nullptr);
    EXPECT_EQ(list.idsOf(false).size(), 2);
    EXPECT_TRUE(list.idsOf(true).isEmpty()) << "none is finished";
}

TEST_F(ListedDownloadsTest, ADownloadThatDoesNotStopIsLeftRunningNotDeleted)
{
    auto stubborn = std::make_unique<IdleDownload>(idleRecord(home.getFolder(), "stubborn.bin"));
    auto* kept = stubborn.get();
    stubborn->stubborn = true;
    stubborn->startThread();
    list.add(std::move(stubborn));
    list.add(create("idle.bin"));

    EXPECT_TRUE(list.deleteAll(100));
    EXPECT_EQ(list.size(), 0);
    EXPECT_TRUE(kept->isThreadRunning()) << "still there to run";
    kept->release();
    delete kept;
}
