// Moving a file never replaces another and never loses the source.
#include "FileMover.h"

#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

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
