#include "DbTestFixture.h"

#include <thread>

namespace
{
using DbInstanceTest = DbTestFixture;
}

TEST_F(DbInstanceTest, ThreadsAskingAtOnceShareOneInstance)
{
    Db::deleteInstance();
    std::vector<Db*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = Db::getInstance(); });
    for (auto& thread : threads)
        thread.join();
    for (auto* instance : seen)
        EXPECT_EQ(instance, seen[0]);
}

TEST_F(DbInstanceTest, AfterDeletionANewEmptyInstanceIsMade)
{
    Db::init();
    Db::getInstance()->db().replace(DbSetting { "k", "v" });
    Db::deleteInstance();
    Db::init();
    auto* db = Db::getInstance();
    db->encryptionKey = "key";
    ASSERT_EQ(db->settingsCache.size(), 1);

    Db::deleteInstance();
    auto* fresh = Db::getInstance();
    EXPECT_EQ(fresh->settingsCache.size(), 0);
    EXPECT_TRUE(fresh->encryptionKey.isEmpty());
}
