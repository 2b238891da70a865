#include "DbTestFixture.h"
#include "FakeKeyStore.h"
#include "FileKeyStore.h"

namespace
{
const FakeKeyStore::ItemName keyItem { "Olvex Download Manager", "VYBgc" };

juce::MemoryBlock bytesOf(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

class DbKeyTest : public DbTestFixture
{
protected:
    Db& db = *Db::getInstance();
    FakeKeyStore store;
};
} // namespace

TEST_F(DbKeyTest, AbsentKeyIsMadeAndAddedThenFoundNextTime)
{
    ASSERT_TRUE(db.setEncryptionKey(store));
    EXPECT_EQ(db.encryptionKey.length(), 64);
    EXPECT_EQ(store.addCalls, 1);
    EXPECT_EQ(store.replaceCalls, 0);
    EXPECT_EQ(store.items.at(keyItem), bytesOf(db.encryptionKey)) << "64 bytes, no terminating zero";

    const auto key = db.encryptionKey;
    Db::deleteInstance();
    auto& next = *Db::getInstance();
    ASSERT_TRUE(next.setEncryptionKey(store));
    EXPECT_EQ(next.encryptionKey, key);
    EXPECT_EQ(store.addCalls, 1);
    EXPECT_EQ(store.replaceCalls, 0);
}

TEST_F(DbKeyTest, PresentKeyIsUsedAsFoundWithoutWriting)
{
    store.items[keyItem] = bytesOf("any text at all will do");
    ASSERT_TRUE(db.setEncryptionKey(store));
    EXPECT_EQ(db.encryptionKey, "any text at all will do");
    EXPECT_EQ(store.findCalls, 1);
    EXPECT_EQ(store.addCalls + store.replaceCalls, 0);
}

TEST_F(DbKeyTest, EmptyKeyDataIsReplacedByANewKey)
{
    for (const auto& emptyData : { juce::MemoryBlock(), juce::MemoryBlock("\0abc", 4) })
    {
        store.items[keyItem] = juce::MemoryBlock(emptyData); // JUCE copy-assigns an empty block unsafely
        store.replaceCalls = 0;
        ASSERT_TRUE(db.setEncryptionKey(store));
        EXPECT_EQ(db.encryptionKey.length(), 64);
        EXPECT_EQ(store.replaceCalls, 1);
        EXPECT_EQ(store.addCalls, 0);
        EXPECT_EQ(store.items.at(keyItem), bytesOf(db.encryptionKey));
    }
}

TEST_F(DbKeyTest, AFailedLookUpGivesFalseAndLeavesTheKeyAlone)
{
    db.encryptionKey = "earlier";
    store.items[keyItem] = bytesOf("stored key");
    store.scriptedFinds = { KeyStore::FindResult::failed };
    EXPECT_FALSE(db.setEncryptionKey(store));
    EXPECT_EQ(db.encryptionKey, "earlier");
    EXPECT_EQ(store.addCalls + store.replaceCalls, 0);
    EXPECT_EQ(store.items.at(keyItem), bytesOf("stored key"));

    EXPECT_TRUE(db.setEncryptionKey(store)) << "a retry after the store recovers";
    EXPECT_EQ(db.encryptionKey, "stored key");
}

TEST_F(DbKeyTest, FailuresWhileStoringANewKeyGiveFalse)
{
    struct Case
    {
        const char* name;
        std::deque<KeyStore::FindResult> finds;
        bool failAdd;
        bool failReplace;
    };
    using R = KeyStore::FindResult;
    const Case cases[] = {
        { "add refused", { R::notFound, R::notFound }, true, false },
        { "second look-up failed", { R::notFound, R::failed }, false, false },
        { "replace refused", { R::notFound, R::found }, false, true },
    };
    for (const auto& c : cases)
    {
        FakeKeyStore failing;
        failing.scriptedFinds = c.finds;
        failing.failAdd = c.failAdd;
        failing.failReplace = c.failReplace;
        db.encryptionKey = {};
        EXPECT_FALSE(db.setEncryptionKey(failing)) << c.name;
        EXPECT_EQ(db.encryptionKey.length(), 64) << c.name << ": the new key is kept for the retry";
        EXPECT_TRUE(failing.items.empty()) << c.name;
    }
}

TEST_F(DbKeyTest, TheProductStoreKeepsTheKeyAcrossRuns)
{
    ASSERT_TRUE(db.setEncryptionKey());
    const auto key = db.encryptionKey;
    EXPECT_TRUE(FileKeyStore::getDefaultFile().existsAsFile());
    EXPECT_FALSE(FileKeyStore::getDefaultFile().isAChildOf(Db::getDatabaseFile().getParentDirectory()));

    Db::deleteInstance();
    auto& next = *Db::getInstance();
    ASSERT_TRUE(next.setEncryptionKey());
    EXPECT_EQ(next.encryptionKey, key);
}
