#include <gtest/gtest.h>

#include "FileKeyStore.h"
#include "ScopedTemporaryHome.h"

#include <sys/stat.h>

namespace
{
const juce::String service = "Olvex Download Manager";
const juce::String account = "VYBgc";

juce::MemoryBlock bytesOf(const char* text)
{
    return juce::MemoryBlock(text, std::strlen(text));
}

mode_t modeOf(const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ(::stat(file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}

ino_t inodeOf(const juce::File& file)
{
    struct stat info {};
    ::stat(file.getFullPathName().toRawUTF8(), &info);
    return info.st_ino;
}

class FileKeyStoreTest : public ::testing::Test
{
protected:
    ScopedTemporaryHome home;
    FileKeyStore store;
};
} // namespace

TEST_F(FileKeyStoreTest, LivesInAPrivateFolderOutsideTheDatabaseFolder)
{
    EXPECT_EQ(store.getFile(), home.getFolder().getChildFile(".local/share/kel/keychain"));
    EXPECT_FALSE(store.getFile().isAChildOf(home.getFolder().getChildFile(".config")));

    ASSERT_TRUE(store.add(service, account, bytesOf("secret")));
    EXPECT_EQ(modeOf(store.getFile().getParentDirectory()), 0700u);
    EXPECT_EQ(modeOf(store.getFile()), 0600u);
}

TEST_F(FileKeyStoreTest, FindsAddsAndReplacesByServiceAndAccount)
{
    juce::MemoryBlock data = bytesOf("untouched");
    EXPECT_EQ(store.find(service, account, data), KeyStore::FindResult::notFound);
    EXPECT_EQ(data, bytesOf("untouched"));
    EXPECT_FALSE(store.replaceData(service, account, bytesOf("x"))) << "no item to replace yet";

    ASSERT_TRUE(store.add(service, account, bytesOf("first")));
    EXPECT_FALSE(store.add(service, account, bytesOf("again"))) << "an item is added only once";
    ASSERT_TRUE(store.add(service, "other", bytesOf("other data")));

    ASSERT_EQ(store.find(service, account, data), KeyStore::FindResult::found);
    EXPECT_EQ(data, bytesOf("first"));

    ASSERT_TRUE(store.replaceData(service, account, bytesOf("second")));
    FileKeyStore reopened(store.getFile());
    ASSERT_EQ(reopened.find(service, account, data), KeyStore::FindResult::found);
    EXPECT_EQ(data, bytesOf("second"));
    ASSERT_EQ(reopened.find(service, "other", data), KeyStore::FindResult::found);
    EXPECT_EQ(data, bytesOf("other data"));
    EXPECT_EQ(reopened.find("another service", account, data), KeyStore::FindResult::notFound);
}

TEST_F(FileKeyStoreTest, KeepsEmptyAndBinaryDataApartFromAbsence)
{
    const unsigned char binary[] = { 0, 255, 10, 0, 34, 92 };
    ASSERT_TRUE(store.add(service, "empty", {}));
    ASSERT_TRUE(store.add(service, "binary", juce::MemoryBlock(binary, sizeof(binary))));

    juce::MemoryBlock data = bytesOf("stale");
    ASSERT_EQ(store.find(service, "empty", data), KeyStore::FindResult::found);
    EXPECT_EQ(data.getSize(), 0u);
    ASSERT_EQ(store.find(service, "binary", data), KeyStore::FindResult::found);
    EXPECT_EQ(data, juce::MemoryBlock(binary, sizeof(binary)));
}

TEST_F(FileKeyStoreTest, WritesANewFileAndRenamesItOverTheOld)
{
    ASSERT_TRUE(store.add(service, account, bytesOf("first")));
    const auto before = inodeOf(store.getFile());
    ASSERT_TRUE(store.replaceData(service, account, bytesOf("second")));

    EXPECT_NE(inodeOf(store.getFile()), before) << "the old file is replaced whole, never rewritten in place";
    EXPECT_EQ(modeOf(store.getFile()), 0600u);
    const auto leftovers = store.getFile().getParentDirectory().findChildFiles(
        juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*");
    const auto hidden = store.getFile().getParentDirectory().findChildFiles(
        juce::File::findFilesAndDirectories, false, ".*");
    EXPECT_EQ(leftovers.size(), 1) << "only the store itself";
    EXPECT_EQ(hidden.size(), 0) << "no temporary file is left behind";
}

TEST_F(FileKeyStoreTest, UnreadableStoreFailsAndIsNeverOverwritten)
{
    const char* damaged[] = { "", "not json", "{\"items\": 5}", "{\"items\": [{\"service\": 1}]}",
                              "{\"items\": [{\"service\": \"s\", \"account\": \"a\", \"data\": \"***\"}]}" };
    for (const auto* content : damaged)
    {
        ASSERT_TRUE(store.getFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(store.getFile().replaceWithText(content));

        juce::MemoryBlock data;
        EXPECT_EQ(store.find(service, account, data), KeyStore::FindResult::failed) << content;
        EXPECT_FALSE(store.add(service, account, bytesOf("new"))) << content;
        EXPECT_FALSE(store.replaceData(service, account, bytesOf("new"))) << content;
        EXPECT_EQ(store.getFile().loadFileAsString(), juce::String(content));
    }
}

TEST_F(FileKeyStoreTest, AFolderInThePlaceOfTheFileFails)
{
    ASSERT_TRUE(store.getFile().createDirectory());
    juce::MemoryBlock data;
    EXPECT_EQ(store.find(service, account, data), KeyStore::FindResult::failed);
    EXPECT_FALSE(store.add(service, account, bytesOf("new")));
    EXPECT_TRUE(store.getFile().isDirectory());
}
