// Moving a file never replaces another and never loses the source.
#include "FileMover.h"

#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileMoverTest, MovesAndRefusesAnExistingTarget)
{
    ScopedTemporaryHome home;
    const auto source = home.getFolder().getChildFile("source.bin");
    const auto target = home.getFolder().getChildFile("sub").getChildFile("target.bin");
    target.getParentDirectory().createDirectory();
    ASSERT_TRUE(source.replaceWithText("bytes"));

    ASSERT_TRUE(FileMover::move(source, target).wasOk());
    EXPECT_FALSE(source.exists());
    EXPECT_EQ(target.loadFileAsString(), "bytes");

    const auto other = home.getFolder().getChildFile("other.bin");
    ASSERT_TRUE(other.replaceWithText("other"));
    const auto refused = FileMover::move(other, target);
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(target.loadFileAsString(), "bytes");
    EXPECT_EQ(other.loadFileAsString(), "other");

    EXPECT_TRUE(FileMover::move(home.getFolder().getChildFile("missing"), other.getSiblingFile("x")).failed());
}

TEST(FileMoverTest, AcrossFileSystemsCopiesThenDeletes)
{
    // /dev/shm is a separate file system on Linux; without it the test has nothing to show.
    const juce::File shm("/dev/shm");
    if (!shm.isDirectory() || !shm.hasWriteAccess())
        GTEST_SKIP() << "no /dev/shm";

    ScopedTemporaryHome home;
    const auto source = shm.getNonexistentChildFile("kel-file-mover", ".bin", false);
    juce::MemoryBlock data(3000000);
    for (size_t index = 0; index < data.getSize(); ++index)
        data[index] = static_cast<char>(index * 7);
    ASSERT_TRUE(source.replaceWithData(data.getData(), data.getSize()));
    const auto target = home.getFolder().getChildFile("moved.bin");

    // Cut short (the program shuts down): the source stays whole and no partial target is left.
    const auto stopped = FileMover::move(source, target, [] { return true; });
    EXPECT_TRUE(stopped.failed());
    EXPECT_FALSE(target.exists());
    EXPECT_EQ(source.getSize(), static_cast<juce::int64>(data.getSize()));

    const auto result = FileMover::move(source, target);
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    EXPECT_FALSE(source.exists());
    juce::MemoryBlock moved;
    ASSERT_TRUE(target.loadFileAsData(moved));
    EXPECT_EQ(moved, data);
    source.deleteFile();
}

namespace
{
// Makes a folder refuse to lose its files for its lifetime: immutable where the file system
// allows it (so that even root is refused), read-only otherwise.
class LockedFolder
{
public:
    explicit LockedFolder(const juce::File& folderToLock) : folder(folderToLock)
    {
        const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
            {
                flags |= FS_IMMUTABLE_FL;
                immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            ::close(fd);
        }
        ::chmod(folder.getFullPathName().toRawUTF8(), 0555);
    }

    ~LockedFolder()
    {
        const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            int flags = 0;
            if (immutable && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
            {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
        ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
    }

    // Whether a name in the folder really cannot be added (root ignores the mode bits).
    bool holds() const
    {
        const auto probe = folder.getChildFile("probe");
        const int fd = ::open(probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.getFullPathName().toRawUTF8());
        return false;
    }

private:
    juce::File folder;
    bool immutable = false;
};
}

TEST(FileMoverTest, ASourceThatCannotBeRemovedFailsTheMoveAndLeavesNoCopy)
{
    ScopedTemporaryHome home;
    struct Case
    {
        const char* what;
        juce::File base;
    };
    const Case cases[] = {
        { "on the same disk", home.getFolder() },
        { "across file systems", juce::File("/dev/shm") },
    };
    int casesRun = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.base.isDirectory() || !c.base.hasWriteAccess())
            continue;
        const auto sourceFolder = c.base.getNonexistentChildFile("kel-locked", "", false);
        ASSERT_TRUE(sourceFolder.createDirectory());
        const auto source = sourceFolder.getChildFile("finished.bin");
        ASSERT_TRUE(source.replaceWithText("finished bytes"));
        const auto target = home.getFolder().getChildFile("Elsewhere").getChildFile("finished.bin");
        target.getParentDirectory().createDirectory();

        bool lockedHere = false;
        {
            LockedFolder locked(sourceFolder);
            lockedHere = locked.holds();
            if (lockedHere)
            {
                const auto result = FileMover::move(source, target);
                EXPECT_TRUE(result.failed());
                EXPECT_TRUE(result.getErrorMessage().contains("Cannot remove")) << result.getErrorMessage();
            }
        }
        if (!lockedHere)
        {
            sourceFolder.deleteRecursively();
            continue;
        }
        ++casesRun;
        EXPECT_EQ(source.loadFileAsString(), "finished bytes");
        EXPECT_FALSE(target.exists()) << "the copy stays behind beside a source that stays too";
        EXPECT_FALSE(FileMover::temporaryFileFor(target).exists());
        sourceFolder.deleteRecursively();
    }
    if (casesRun == 0)
        GTEST_SKIP() << "no way to make a folder keep its files here";
}

TEST(FileMoverTest, AnInterruptedMoveIsFinishedOrUndoneByWhatIsOnDisk)
{
    ScopedTemporaryHome home;
    const auto source = home.getFolder().getChildFile("Downloads").getChildFile("a.bin");
    const auto target = home.getFolder().getChildFile("Elsewhere").getChildFile("a.bin");
    const auto temporary = FileMover::temporaryFileFor(target);
    EXPECT_EQ(temporary.getParentDirectory(), target.getParentDirectory()) << "renamed into place on one disk";

    struct Case
    {
        const char* what;
        const char* atSource;    // nullptr: no file
        const char* atTemporary;
        const char* atTarget;
        bool settlesAtTarget;
    };
    const Case cases[] = {
        { "ended during the copy", "whole file", "whole", nullptr, false },
        { "ended before the copy began", "whole file", nullptr, nullptr, false },
        { "ended before the source went", "whole file", nullptr, "whole file", true },
        { "ended after the source went", nullptr, nullptr, "whole file", true },
        { "someone else's file took the name", "whole file", nullptr, "another", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        source.getParentDirectory().createDirectory();
        target.getParentDirectory().createDirectory();
        const auto place = [](const juce::File& file, const char* text) {
            file.deleteFile();
            if (text != nullptr)
            {
                ASSERT_TRUE(file.replaceWithText(text));
            }
        };
        place(source, c.atSource);
        place(temporary, c.atTemporary);
        place(target, c.atTarget);

        const auto settled = FileMover::settleInterruptedMove(source, target);
        EXPECT_EQ(settled, c.settlesAtTarget ? target : source);
        EXPECT_EQ(settled.loadFileAsString(), "whole file");
        EXPECT_FALSE(temporary.exists()) << "no partial copy is left";
        if (c.settlesAtTarget)
            EXPECT_FALSE(source.exists()) << "the file is in one place only";
        else
            EXPECT_EQ(target.existsAsFile(), c.atTarget != nullptr) << "a file the move did not make stays";
    }
}
