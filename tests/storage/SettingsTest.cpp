#include "DbTestFixture.h"
#include "Settings.h"

#include <atomic>
#include <climits>
#include <map>
#include <thread>

namespace
{
const juce::String testKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class SettingsTest : public DbTestFixture
{
protected:
    void SetUp() override
    {
        Db::init();
        Db::getInstance()->encryptionKey = testKey;
    }

    static juce::String storedRow(const juce::String& key)
    {
        return juce::String::fromUTF8(DbStorage(databaseFile()).get<DbSetting>(key.toStdString()).value.c_str());
    }

    static int cacheSize() { return Db::getInstance()->settingsCache.size(); }

    // Reopens the database as the next start of the program would.
    static void restart()
    {
        Db::deleteInstance();
        Db::init();
        Db::getInstance()->encryptionKey = testKey;
    }
};

// Keys exactly as the rest of the program reads them, with the defaults it relies on.
const std::map<juce::String, juce::String> expectedDefaults = {
    { "max_concurrent_downloads", "3" },        { "max_connections_per_download", "10" },
    { "window_width", "400" },                  { "window_height", "600" },
    { "max_download_rate", "-1" },              { "download_location", "Downloads/" },
    { "default_queue", "1" },                   { "remember_location", "0" },
    { "add_downloads_using_defaults", "1" },    { "remember_auth", "1" },
    { "proxy_enabled", "0" },                   { "proxy_type", "1" },
    { "hide_main_window_on_startup", "0" },     { "update_skip_version", "0" },
    { "monitor_clipboard_for_links", "1" },     { "show_alert_when_download_finishes", "1" },
    { "data_timeout_seconds", "120" },          { "auto_clear_finished_downloads", "0" },
    { "intercept_mode", "1" },                  { "intercept_key", "4" },
};
const juce::StringArray keysWithoutDefault = { "table_column_widths", "default_schedule", "proxy_address",
                                               "proxy_port",          "proxy_username",   "proxy_password",
                                               "grid_mode",           "download_order",   "window_state" };
} // namespace

TEST_F(SettingsTest, AnEmptyTableReadsAsTheDefaults)
{
    for (const auto& [key, value] : expectedDefaults)
    {
        EXPECT_EQ(Settings::getDefaultValue(key), value) << key;
        EXPECT_EQ(Settings::getString(key), value) << key;
        EXPECT_EQ(Settings::getString(key, true), value) << key << ": a default is never decrypted";
    }
    for (const auto& key : keysWithoutDefault)
    {
        EXPECT_EQ(Settings::getDefaultValue(key), "") << key;
        EXPECT_EQ(Settings::getString(key), "") << key;
        EXPECT_EQ(Settings::getString(key, true), "") << key;
    }

    auto keys = Settings::getKeys();
    EXPECT_EQ(keys.size(), 29);
    keys.removeDuplicates(false);
    EXPECT_EQ(keys.size(), 29);
    for (const auto& key : keysWithoutDefault)
        EXPECT_TRUE(keys.contains(key)) << key;
    for (const auto& [key, value] : expectedDefaults)
        EXPECT_TRUE(keys.contains(key)) << key;

    EXPECT_EQ(Settings::getInt("max_connections_per_download"), 10);
    EXPECT_EQ(Settings::getInt64("max_download_rate"), -1);
    EXPECT_EQ(cacheSize(), 0) << "defaults never enter the cache";
}

TEST_F(SettingsTest, UnknownKeysAndKeysDifferingInCaseReadAsEmpty)
{
    EXPECT_EQ(Settings::getString("no_such_setting"), "");
    EXPECT_EQ(Settings::getString(""), "");
    EXPECT_EQ(Settings::getString("MAX_CONCURRENT_DOWNLOADS"), "");
    EXPECT_EQ(Settings::getDefaultValue("Intercept_Key"), "");

    Settings::set("Max_Concurrent_Downloads", "17");
    EXPECT_EQ(Settings::getString("Max_Concurrent_Downloads"), "17");
    EXPECT_EQ(Settings::getString("max_concurrent_downloads"), "3");
}

TEST_F(SettingsTest, AStoredEmptyTextHidesTheDefaultAcrossRestarts)
{
    Settings::set("download_location", "");
    Settings::set("max_concurrent_downloads", "");
    EXPECT_EQ(Settings::getString("download_location"), "");
    EXPECT_EQ(Settings::getInt("max_concurrent_downloads"), 0);

    restart();
    EXPECT_EQ(Settings::getString("download_location"), "");
    EXPECT_EQ(Settings::getString("max_concurrent_downloads"), "");
}

TEST_F(SettingsTest, TextsAreStoredAsGivenAndTheLastWriteWins)
{
    const auto text = juce::String::fromUTF8("a,\"b\"; DROP TABLE settings; -- \xe2\x82\xac\xf0\x9f\x98\x80");
    Settings::set("download_order", "first");
    Settings::set("download_order", text);
    EXPECT_EQ(Settings::getString("download_order"), text);
    EXPECT_EQ(storedRow("download_order"), text);

    restart();
    EXPECT_EQ(Settings::getString("download_order"), text);
    EXPECT_EQ(DbStorage(databaseFile()).getAll<DbSetting>().size(), 1u);
}

TEST_F(SettingsTest, EncryptedCredentialsAreCipherTextInTheRowAndPlainOnADecryptingRead)
{
    const auto password = juce::String::fromUTF8("p\xc3\xa4ss w:rd@host/");
    Settings::set("proxy_username", "alice", true);
    Settings::set("proxy_password", password, true);

    const auto stored = storedRow("proxy_password");
    EXPECT_FALSE(stored.contains("rd@host")) << stored;
    EXPECT_NE(stored, password);
    EXPECT_NE(storedRow("proxy_username"), "alice");
    EXPECT_EQ(Settings::getString("proxy_password"), stored) << "the cache holds the stored form";
    EXPECT_EQ(Settings::getString("proxy_password", true), password);
    EXPECT_EQ(Settings::getString("proxy_username", true), "alice");

    restart();
    EXPECT_EQ(Settings::getString("proxy_password", true), password);

    Db::getInstance()->encryptionKey = "another key";
    EXPECT_EQ(Settings::getString("proxy_password", true), "") << "an unreadable secret reads as empty";

    Settings::set("proxy_password", "", true);
    EXPECT_EQ(storedRow("proxy_password"), "");
}

TEST_F(SettingsTest, AnEncryptedWriteWithoutKeyIsRefusedAndKeepsTheStoredSecret)
{
    Settings::set("proxy_password", "old secret", true);
    const auto before = storedRow("proxy_password");

    Db::getInstance()->encryptionKey = {};
    EXPECT_THROW(Settings::set("proxy_password", "new secret", true), DbError);
    EXPECT_EQ(storedRow("proxy_password"), before);

    Db::getInstance()->encryptionKey = testKey;
    EXPECT_EQ(Settings::getString("proxy_password", true), "old secret");
}

TEST_F(SettingsTest, NumbersAreWrittenInPlainDecimalOverTheWhole64BitRange)
{
    const std::pair<long long, const char*> cases[] = {
        { -1, "-1" },
        { 0, "0" },
        { 42, "42" },
        { 131072, "131072" },
        { LLONG_MIN, "-9223372036854775808" },
        { LLONG_MAX, "9223372036854775807" },
    };
    auto& db = *Db::getInstance();
    for (const auto& [number, text] : cases)
    {
        db.setSetting("max_download_rate", number);
        EXPECT_EQ(storedRow("max_download_rate"), text) << "never encrypted, even with a key set";
        EXPECT_EQ(Settings::getString("max_download_rate"), text);
        EXPECT_EQ(Settings::getInt64("max_download_rate"), number);
    }
    db.setSetting("proxy_enabled", true);
    EXPECT_EQ(Settings::getString("proxy_enabled"), "1");
    db.setSetting("proxy_enabled", false);
    EXPECT_EQ(Settings::getString("proxy_enabled"), "0");
}

TEST_F(SettingsTest, NumberReadsFollowAtoiButSaturate)
{
    const std::tuple<const char*, int, long long> cases[] = {
        { " 12abc", 12, 12 },
        { "abc", 0, 0 },
        { "", 0, 0 },
        { "+7", 7, 7 },
        { "-3x", -3, -3 },
        { "9999999999", INT_MAX, 9999999999LL },
        { "-9999999999", INT_MIN, -9999999999LL },
        { "99999999999999999999", INT_MAX, LLONG_MAX },
        { "-99999999999999999999", INT_MIN, LLONG_MIN },
    };
    for (const auto& [text, asInt, asInt64] : cases)
    {
        Settings::set("max_concurrent_downloads", text);
        EXPECT_EQ(Settings::getInt("max_concurrent_downloads"), asInt) << text;
        EXPECT_EQ(Settings::getInt64("max_concurrent_downloads"), asInt64) << text;
    }
}

TEST_F(SettingsTest, AFailedWriteRaisesAndLeavesRowAndCacheAsTheyWere)
{
    Settings::set("default_queue", "2");
    execute("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'default_queue' "
            "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");

    try
    {
        Db::getInstance()->setSetting("default_queue", 5LL);
        FAIL() << "the write went through";
    }
    catch (const DbError& e)
    {
        EXPECT_STREQ(e.what(), "refused by test");
    }
    EXPECT_THROW(Settings::set("default_queue", "6"), DbError);
    EXPECT_EQ(Settings::getString("default_queue"), "2");
    EXPECT_EQ(storedRow("default_queue"), "2");
    EXPECT_TRUE(Db::getInstance()->lock.tryEnter()) << "the Db lock is released";
    Db::getInstance()->lock.exit();
}

TEST_F(SettingsTest, ValuesCodesHaveTheirStoredNumbers)
{
    EXPECT_EQ(Settings::httpProxy, 1);
    EXPECT_EQ(Settings::socks4Proxy, 2);
    EXPECT_EQ(Settings::socks5Proxy, 3);
    EXPECT_EQ(Settings::alwaysIntercept, 1);
    EXPECT_EQ(Settings::neverIntercept, 2);
    EXPECT_EQ(Settings::altKey, 1);
    EXPECT_EQ(Settings::ctrlKey, 2);
    EXPECT_EQ(Settings::shiftKey, 3);
    EXPECT_EQ(Settings::commandKey, 4);
    EXPECT_EQ(Settings::getInt("intercept_key"), Settings::commandKey);
    EXPECT_EQ(Settings::getInt("proxy_type"), Settings::httpProxy);
}

TEST_F(SettingsTest, ReadsWithoutADbGiveDefaultsAndMakeNone)
{
    Settings::set("max_concurrent_downloads", "9");
    Db::deleteInstance();

    EXPECT_EQ(Settings::getString("max_concurrent_downloads"), "3");
    EXPECT_EQ(Settings::getString("proxy_username", true), "");
    EXPECT_EQ(Settings::getInt("intercept_key"), 4);
    EXPECT_EQ(Db::getInstanceWithoutCreating(), nullptr);

    // A write after the deletion still reaches the file, through a new instance.
    Settings::set("window_state", "state");
    ASSERT_NE(Db::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(storedRow("window_state"), "state");
    EXPECT_EQ(storedRow("max_concurrent_downloads"), "9");
}

TEST_F(SettingsTest, DeletionWaitsForAReadThatFoundTheInstance)
{
    Settings::set("max_concurrent_downloads", "9");
    std::atomic<bool> deleted { false };
    std::thread deleter;

    Db::withLiveInstance(
        [&](Db& db) {
            deleter = std::thread([&] {
                Db::deleteInstance();
                deleted = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(deleted.load());
            const juce::ScopedLock scopedLock(db.lock);
            EXPECT_EQ(db.settingsCache["max_concurrent_downloads"], "9");
            return 0;
        },
        0);
    deleter.join();

    EXPECT_TRUE(deleted.load());
    EXPECT_EQ(Db::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(Settings::getString("max_concurrent_downloads"), "3");
}

TEST_F(SettingsTest, ReadersOnOtherThreadsSurviveRepeatedShutDowns)
{
    Settings::set("max_concurrent_downloads", "9");
    std::atomic<bool> stop { false };
    std::atomic<int> unexpected { 0 };
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (! stop)
            {
                const auto value = Settings::getString("max_concurrent_downloads");
                if (value != "9" && value != "3")
                    ++unexpected;
            }
        });

    for (int round = 0; round < 50; ++round)
    {
        Db::init();
        Db::deleteInstance();
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(unexpected.load(), 0);
}
