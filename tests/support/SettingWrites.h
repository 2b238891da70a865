#pragma once

#include "Db.h"
#include "DbStorage.h"

#include <string>

// Counts the rows written to the settings table from now on, per key, through a trigger in the
// database file itself, so that every write counts however it was made.
class SettingWrites
{
public:
    SettingWrites()
    {
        run([](SqliteConnection& connection) {
            connection.execute("CREATE TABLE IF NOT EXISTS test_setting_writes (key TEXT)");
            connection.execute("DELETE FROM test_setting_writes");
            connection.execute("CREATE TRIGGER IF NOT EXISTS test_count_setting_writes AFTER INSERT ON settings "
                               "BEGIN INSERT INTO test_setting_writes VALUES (NEW.key); END");
        });
    }

    int count(const std::string& key) const
    {
        int written = 0;
        run([&](SqliteConnection& connection) {
            auto statement = connection.prepare("SELECT count(*) FROM test_setting_writes WHERE key = ?");
            statement.bind(1, key);
            if (statement.step())
                statement.read(0, written);
        });
        return written;
    }

private:
    template <typename Operation>
    static void run(Operation&& operation)
    {
        const juce::ScopedLock databaseLock(Db::getInstance()->lock);
        auto connection = DbStorage(Db::getDatabaseFile()).open();
        operation(connection);
    }
};
