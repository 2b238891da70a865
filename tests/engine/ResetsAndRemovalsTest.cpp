#include "ResetsAndRemovals.h"

#include "ManagerPartsTestSupport.h"

#include "ScopedTemporaryHome.h"

#include <set>

namespace
{
// The list's owner, keeping its downloads in a map and counting what the work asks of it.
class FakeListOwner final : public ResetsAndRemovals::Owner
{
public:
    Download* findDownload(const juce::String& id) override
    {
        const auto found = listed.find(id);
        return found != listed.end() ? found->second : nullptr;
    }

    bool isHeldForMove(const juce::String& id) override { return held.count(id) != 0; }

    void saveDownload(Download* download) override { saved.push_back(download->getInfo()); }

    std::vector<std::unique_ptr<Download>> unlist(const juce::Array<Download*>& leaving) override
    {
        ++unlistCalls;
        std::vector<std::unique_ptr<Download>> taken;
        for (auto* download : leaving)
        {
            listed.erase(download->getInfo().id);
            for (auto& owned : downloads)
                if (owned.get() == download)
                    taken.push_back(std::move(owned));
        }
        return taken;
    }

    juce::StringArray deleteRows(const juce::StringArray& ids) override
    {
        deleteCalls.add(ids.joinIntoString(","));
        juce::StringArray failed;
        for (const auto& id : ids)
            if (undeletable.count(id) != 0)
                failed.add(id);
        return failed;
    }

    void saveOrderLogged() override { ++orderSaves; }

    IdleDownload& add(const DownloadInfo& record)
    {
        downloads.push_back(std::make_unique<IdleDownload>(record));
        auto* download = static_cast<IdleDownload*>(downloads.back().get());
        listed[record.id] = download;
        return *download;
    }

    std::vector<std::unique_ptr<Download>> downloads;
    std::map<juce::String, Download*> listed;
    std::set<juce::String> held;
    std::set<juce::String> undeletable;
    std::vector<DownloadInfo> saved;
    juce::StringArray deleteCalls;
    int unlistCalls = 0;
    int orderSaves = 0;
};

class ResetsAndRemovalsTest : public ::testing::Test
{
protected:
    juce::String add(const juce::String& name)
    {
        auto record = idleRecord(home.getFolder(), name);
        record.setChunkBytesDone(0, 200);
        owner.add(record);
        return record.id;
    }

    ScopedTemporaryHome home;
    juce::CriticalSection lock;
    FakeListOwner owner;
    DownloadStopper stopper { 2000, {} };
    ResetsAndRemovals work { lock, owner, stopper };
};
}

TEST_F(ResetsAndRemovalsTest, RemovalsAskedTogetherGoTogetherAndOnce)
{
    const auto first = add("first.bin");
    const auto second = add("second.bin");
    const auto staying = add("staying.bin");

    work.queueRemovals({ first, second, first, "no such id" });
    work.queueRemovals({ second });
    EXPECT_TRUE(work.isQueued(first));
    EXPECT_FALSE(work.isQueued(staying));
    work.carryOutRemovals();

    EXPECT_EQ(owner.unlistCalls, 1);
    ASSERT_EQ(owner.deleteCalls.size(), 1);
    EXPECT_EQ(owner.deleteCalls[0], first + "," + second);
    EXPECT_EQ(owner.orderSaves, 1);
    EXPECT_EQ(owner.listed.count(first) + owner.listed.count(second), 0u);
    EXPECT_EQ(owner.listed.count(staying), 1u);
    EXPECT_FALSE(work.hasWork());
}

TEST_F(ResetsAndRemovalsTest, AResetClearsProgressAndSavesButNeverFollowsAQueuedRemoval)
{
    const auto reset = add("reset.bin");
    const auto leaving = add("leaving.bin");

    EXPECT_TRUE(work.queueReset(reset));
    EXPECT_TRUE(work.queueReset(reset)) << "asked twice";
    work.queueRemovals({ leaving });
    EXPECT_FALSE(work.queueReset(leaving));
    EXPECT_FALSE(work.queueReset("no such id"));
    work.carryOutResets();

    ASSERT_EQ(owner.saved.size(), 1u) << "reset once";
    EXPECT_EQ(owner.saved[0].id, reset);
    EXPECT_EQ(owner.saved[0].getBytesDone(), 0);
    EXPECT_EQ(owner.listed.count(reset), 1u);
}

TEST_F(ResetsAndRemovalsTest, ADownloadThatAMoveHoldsOrThatDoesNotStopWaitsForALaterPass)
{
    const auto heldReset = add("held-reset.bin");
    const auto heldRemoval = add("held-removal.bin");
    const auto stubbornId = add("stubborn.bin");
    auto& stubborn = static_cast<IdleDownload&>(*owner.findDownload(stubbornId));
    stubborn.stubborn = true;
    stubborn.startThread();
    owner.held = { heldReset, heldRemoval };

    work.queueReset(heldReset);
    work.queueRemovals({ heldRemoval, stubbornId });
    work.carryOutResets();
    work.carryOutRemovals();

    EXPECT_TRUE(owner.saved.empty());
    EXPECT_EQ(owner.listed.size(), 3u);
    EXPECT_TRUE(work.isQueued(heldReset));
    EXPECT_TRUE(work.isQueued(heldRemoval));
    EXPECT_TRUE(work.isQueued(stubbornId));

    owner.held.clear();
    stubborn.release();
    work.carryOutResets();
    work.carryOutRemovals();

    EXPECT_EQ(owner.saved.size(), 1u);
    EXPECT_EQ(owner.listed.size(), 1u);
    EXPECT_FALSE(work.hasWork());
}

TEST_F(ResetsAndRemovalsTest, RowsWhoseDeleteFailedAreTriedAgainUntilTheyGo)
{
    const auto id = add("row.bin");
    owner.undeletable = { id };
    work.queueRemovals({ id });
    work.carryOutRemovals();
    EXPECT_TRUE(work.hasWork()) << "the row is still to be deleted";

    work.retryRowDeletes();
    EXPECT_EQ(owner.deleteCalls.size(), 2);
    EXPECT_TRUE(work.hasWork());

    owner.undeletable.clear();
    work.retryRowDeletes();
    EXPECT_EQ(owner.deleteCalls.size(), 3);
    EXPECT_FALSE(work.hasWork());

    work.keepForLaterDelete({ id });
    work.forgetRowDelete(id);
    EXPECT_FALSE(work.hasWork()) << "a download added again keeps its row";
}
