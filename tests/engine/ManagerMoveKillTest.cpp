// A program killed during a move leaves file and record in step: the next start finishes or
// undoes the move by what is on disk.
//
// The kill is real: the suite starts itself again as a child that runs the move and sends
// itself SIGKILL at a point inside it; the test then starts a manager over what the child left.
#include "ManagerTestSupport.h"

#include "FileMover.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
const char* const childHomeVariable = "KEL_MOVE_KILL_HOME";
const char* const childDownloadVariable = "KEL_MOVE_KILL_ID";
const char* const childTargetVariable = "KEL_MOVE_KILL_TO";
const char* const childKillPointVariable = "KEL_MOVE_KILL_AT";
const char* const childKeyVariable = "KEL_MOVE_KILL_KEY";
const char* const killPointMarker = "reached the kill point";

juce::String variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? juce::String::fromUTF8(value) : juce::String();
}

[[noreturn]] void killNow()
{
    std::cout << killPointMarker << std::endl;
    ::raise(SIGKILL);
    std::abort();
}

// The move the child runs: the real one, with the kill at the named point.
std::function<juce::Result(const juce::File&, const juce::File&)> killingMove(const juce::String& point)
{
    if (point == "copy")
        return [](const juce::File& source, const juce::File& target) {
            // Between the first and the second block of the copy.
            return FileMover::move(source, target, [] {
                static int blocks = 0;
                if (++blocks == 2)
                    killNow();
                return false;
            });
        };
    return [](const juce::File& source, const juce::File& target) {
        // The file is in its new place; the record has not heard of it yet.
        auto result = FileMover::move(source, target);
        if (result.wasOk())
            killNow();
        return result;
    };
}

// The key the parent's database was made with, handed to the child as text.
juce::String keyText(const FakeKeyStore& store)
{
    const auto& item = *store.items.begin();
    return item.first.first + "\n" + item.first.second + "\n" + item.second.toBase64Encoding();
}

void addKey(FakeKeyStore& store, const juce::String& text)
{
    const auto lines = juce::StringArray::fromLines(text);
    juce::MemoryBlock data;
    data.fromBase64Encoding(lines[2]);
    store.items[{ lines[0], lines[1] }] = data;
}
}

// The child's part: runs only when the test below starts the suite with the variables set.
TEST(ManagerMoveKillChild, MovesUntilKilled)
{
    if (variable(childHomeVariable).isEmpty())
        GTEST_SKIP() << "started only by ManagerMoveKillTest";
    ::setenv("HOME", variable(childHomeVariable).toRawUTF8(), 1);

    FakeKeyStore keyStore;
    addKey(keyStore, variable(childKeyVariable));
    Db::init();
    Db::getInstance()->setEncryptionKey(keyStore);

    FakeTransferSettings settings;
    FakeFileOpener opener;
    Manager::Environment environment;
    environment.transferSettings = &settings;
    environment.fileOpener = &opener;
    environment.checkForUpdates = false;
    environment.moveFile = killingMove(variable(childKillPointVariable));
    Manager manager(environment);
    manager.init();
    ASSERT_TRUE(manager.moveDownloadTo(variable(childDownloadVariable), variable(childTargetVariable)));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    FAIL() << "the move never reached the kill point";
}

using ManagerMoveKillTest = ManagerFixture;

TEST_F(ManagerMoveKillTest, AKillDuringAMoveLeavesTheRecordWithItsFileAndNoStrayCopy)
{
    struct Case
    {
        const char* killPoint;
        juce::File targetBase;
        bool movedBeforeTheKill;
    };
    // /dev/shm is another file system: the move copies there.
    const Case cases[] = {
        { "copy", juce::File("/dev/shm"), false },
        { "renamed", home.getFolder(), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.killPoint);
        if (!c.targetBase.isDirectory() || !c.targetBase.hasWriteAccess())
            continue;
        const auto targetFolder = c.targetBase.getNonexistentChildFile("kel-move-target", "", false);
        ASSERT_TRUE(targetFolder.createDirectory());

        // A finished download of three blocks of the copy, so that the copy is cut in the middle.
        auto record = knownRecord(juce::String("moved-") + c.killPoint + ".bin", 3000000);
        markComplete(record);
        juce::MemoryBlock data(3000000);
        for (size_t index = 0; index < data.getSize(); ++index)
            data[index] = static_cast<char>(index * 13);
        ASSERT_TRUE(juce::File(record.destination).replaceWithData(data.getData(), data.getSize()));
        storeDownloads({ record });

        ::setenv(childHomeVariable, home.getFolder().getFullPathName().toRawUTF8(), 1);
        ::setenv(childDownloadVariable, record.id.toRawUTF8(), 1);
        ::setenv(childTargetVariable, targetFolder.getFullPathName().toRawUTF8(), 1);
        ::setenv(childKillPointVariable, c.killPoint, 1);
        ::setenv(childKeyVariable, keyText(keyStore).toRawUTF8(), 1);
        juce::ChildProcess child;
        const auto started = child.start(
            juce::StringArray { juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
                                "--gtest_filter=ManagerMoveKillChild.*" });
        for (const auto* name : { childHomeVariable, childDownloadVariable, childTargetVariable,
                                  childKillPointVariable, childKeyVariable })
            ::unsetenv(name);
        ASSERT_TRUE(started);
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE(output.contains(killPointMarker)) << output;

        start();
        const auto target = targetFolder.getChildFile(juce::File(record.destination).getFileName());
        const auto expected = c.movedBeforeTheKill ? target : juce::File(record.destination);
        const auto other = c.movedBeforeTheKill ? juce::File(record.destination) : target;
        EXPECT_EQ(statuses().at(record.id).info.destination, expected.getFullPathName());
        EXPECT_EQ(storedDownloads().at(record.id).destination, expected.getFullPathName());
        EXPECT_TRUE(storedDownloads().at(record.id).moveTarget.isEmpty());
        juce::MemoryBlock kept;
        ASSERT_TRUE(expected.loadFileAsData(kept));
        EXPECT_EQ(kept, data) << "the record's file is whole";
        EXPECT_FALSE(other.exists()) << "the file is in one place only";
        EXPECT_FALSE(FileMover::temporaryFileFor(target).exists()) << "no partial copy is left";

        // A second move to the same folder gets the file's own name, not one beside a stray copy.
        if (!c.movedBeforeTheKill)
        {
            ASSERT_TRUE(moveAndWait(record.id, targetFolder.getFullPathName()).wasOk());
            EXPECT_EQ(statuses().at(record.id).info.destination, target.getFullPathName());
        }
        manager.reset();
        targetFolder.deleteRecursively();
    }
}
