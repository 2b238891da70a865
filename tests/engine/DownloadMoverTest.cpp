#include "DownloadMover.h"

#include "ManagerPartsTestSupport.h"

#include "ScopedTemporaryHome.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace
{
// The list's owner: one download by id, and what the mover stored of it.
class FakeListOwner final : public DownloadMover::Owner
{
public:
    Download* findDownload(const juce::String& id) override
    {
        const auto found = downloads.find(id);
        return found != downloads.end() ? found->second.get() : nullptr;
    }

    void saveDownload(Download* download) override { saved.push_back(download->getInfo()); }

    bool writeRow(Download& download) override
    {
        rowsWritten.push_back(download.getInfo());
        return rowsCanBeWritten;
    }

    std::map<juce::String, std::unique_ptr<IdleDownload>> downloads;
    std::vector<DownloadInfo> saved;
    std::vector<DownloadInfo> rowsWritten;
    std::atomic<bool> rowsCanBeWritten { true };
};

// A file move that waits until the test lets it go on.
class GatedMove
{
public:
    juce::Result operator()(const juce::File& source, const juce::File& target)
    {
        std::unique_lock<std::mutex> guard(mutex);
        ++started;
        changed.notify_all();
        changed.wait(guard, [&] { return opened > 0; });
        --opened;
        return source.moveFileTo(target) ? juce::Result::ok() : juce::Result::fail("cannot move");
    }

    void letOneThrough()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        ++opened;
        changed.notify_all();
    }

    bool waitForStarted(int count)
    {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return started >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int opened = 0;
};

class DownloadMoverTest : public ::testing::Test
{
protected:
    DownloadMoverTest() { to.createDirectory(); }

    ~DownloadMoverTest() override { mover.cancelAll(); }

    // A listed download whose file exists with content.
    juce::String addDownload(const juce::String& name, const juce::String& content = "bytes")
    {
        auto record = idleRecord(from, name);
        from.createDirectory();
        juce::File(record.destination).replaceWithText(content);
        owner.downloads[record.id] = std::make_unique<IdleDownload>(record);
        return record.id;
    }

    DownloadInfo recordOf(const juce::String& id) { return owner.downloads.at(id)->getInfo(); }

    juce::Result moveAndWait(const juce::String& id, const juce::String& path)
    {
        auto result = std::make_shared<std::optional<juce::Result>>();
        if (!mover.move(id, path, [result](const juce::Result& outcome) { *result = outcome; }))
            return juce::Result::fail("refused");
        if (!eventuallyTrue([&] { return result->has_value(); }))
            return juce::Result::fail("the move did not end");
        return **result;
    }

    ScopedTemporaryHome home;
    const juce::File from = home.getFolder().getChildFile("from");
    const juce::File to = home.getFolder().getChildFile("to");
    juce::CriticalSection lock;
    FakeListOwner owner;
    DownloadStopper stopper { 10000, {} };
    std::function<juce::Result(const juce::File&, const juce::File&)> moveFile;
    DownloadMover mover { lock, owner, stopper, [this](const juce::File& source, const juce::File& target) {
                             return moveFile ? moveFile(source, target) : juce::Result::fail("no move set");
                         } };
};
}

TEST_F(DownloadMoverTest, AFileMovesIntoAFolderUnderAFreeNameAndTheRecordFollows)
{
    moveFile = [](const juce::File& source, const juce::File& target) {
        return source.moveFileTo(target) ? juce::Result::ok() : juce::Result::fail("cannot move");
    };
    const auto id = addDownload("file.bin", "moved bytes");
    to.getChildFile("file.bin").replaceWithText("someone else's");

    ASSERT_TRUE(moveAndWait(id, to.getFullPathName()).wasOk());

    const auto record = recordOf(id);
    const juce::File moved(record.destination);
    EXPECT_EQ(moved.getParentDirectory(), to);
    EXPECT_NE(moved.getFileName(), "file.bin");
    EXPECT_EQ(moved.loadFileAsString(), "moved bytes");
    EXPECT_EQ(to.getChildFile("file.bin").loadFileAsString(), "someone else's");
    EXPECT_FALSE(from.getChildFile("file.bin").exists());
    EXPECT_TRUE(record.moveTarget.isEmpty());
    ASSERT_FALSE(owner.rowsWritten.empty());
    EXPECT_EQ(owner.rowsWritten.front().moveTarget, record.destination) << "the target is stored before the move";
    ASSERT_EQ(owner.saved.size(), 1u);
    EXPECT_EQ(owner.saved.back().destination, record.destination);
}

TEST_F(DownloadMoverTest, EveryMoveAskedForHoldsTheDownloadUntilItIsDone)
{
    GatedMove gate;
    moveFile = [&gate](const juce::File& source, const juce::File& target) { return gate(source, target); };
    const auto id = addDownload("held.bin");
    auto results = std::make_shared<std::vector<juce::Result>>();
    const auto collect = [results](const juce::Result& result) { results->push_back(result); };

    ASSERT_TRUE(mover.move(id, to.getChildFile("first.bin").getFullPathName(), collect));
    ASSERT_TRUE(mover.move(id, to.getChildFile("second.bin").getFullPathName(), collect));
    ASSERT_TRUE(gate.waitForStarted(1));
    EXPECT_TRUE(mover.isHeld(id));
    EXPECT_TRUE(mover.hasHolds());

    gate.letOneThrough();
    ASSERT_TRUE(gate.waitForStarted(2));
    EXPECT_TRUE(mover.isHeld(id)) << "the second move still holds it";

    gate.letOneThrough();
    ASSERT_TRUE(eventuallyTrue([&] { return results->size() == 2; }));
    EXPECT_FALSE(mover.isHeld(id));
    EXPECT_FALSE(mover.hasHolds());
    EXPECT_TRUE((*results)[0].wasOk());
    EXPECT_TRUE((*results)[1].wasOk());
    EXPECT_EQ(recordOf(id).destination, to.getChildFile("second.bin").getFullPathName());
}

TEST_F(DownloadMoverTest, AFailedMoveLeavesTheFileAndTheRecordAsTheyWere)
{
    struct Case
    {
        const char* name;
        bool rowsCanBeWritten;
        bool fileMoves;
    };
    for (const auto& c : { Case { "unstored.bin", false, true }, Case { "unmoved.bin", true, false } })
    {
        SCOPED_TRACE(c.name);
        owner.rowsCanBeWritten = c.rowsCanBeWritten;
        int moveCalls = 0;
        moveFile = [&](const juce::File&, const juce::File&) {
            ++moveCalls;
            return c.fileMoves ? juce::Result::ok() : juce::Result::fail("disk full");
        };
        const auto id = addDownload(c.name);
        const auto before = recordOf(id);

        EXPECT_TRUE(moveAndWait(id, to.getFullPathName()).failed());

        const auto after = recordOf(id);
        EXPECT_EQ(after.destination, before.destination);
        // A target left in the record would be saved with it, and the next start would take a
        // file of that name and size for this one's.
        EXPECT_TRUE(after.moveTarget.isEmpty()) << "the record points at no move";
        EXPECT_TRUE(juce::File(before.destination).existsAsFile());
        EXPECT_EQ(moveCalls, c.rowsCanBeWritten ? 1 : 0) << "the file is touched only once its target is stored";
        EXPECT_FALSE(mover.isHeld(id));
    }
}

TEST_F(DownloadMoverTest, AnUnknownDownloadOrAnEmptyPathIsRefused)
{
    const auto id = addDownload("known.bin");
    EXPECT_FALSE(mover.move("no such id", to.getFullPathName(), {}));
    EXPECT_FALSE(mover.move(id, {}, {}));
    EXPECT_FALSE(mover.hasHolds());
}

TEST_F(DownloadMoverTest, AnInterruptedMoveIsSettledByWhatIsOnDisk)
{
    const auto source = home.getFolder().getChildFile("source.bin");
    const auto target = home.getFolder().getChildFile("target.bin");
    DownloadInfo record;
    record.id = "settled";
    record.destination = source.getFullPathName();

    EXPECT_FALSE(DownloadMover::settleInterruptedMove(record)) << "no move under way";

    record.moveTarget = target.getFullPathName();
    target.replaceWithText("arrived");
    EXPECT_TRUE(DownloadMover::settleInterruptedMove(record));
    EXPECT_EQ(record.destination, target.getFullPathName());
    EXPECT_TRUE(record.moveTarget.isEmpty());
}
