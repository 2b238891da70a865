#pragma once

#include <gtest/gtest.h>

#include "Db.h"
#include "ScopedTemporaryHome.h"

#include <string>
#include <vector>

// A fresh home folder per test and a Db deleted afterwards, so each test starts from nothing.
class DbTestFixture : public ::testing::Test
{
protected:
    ~DbTestFixture() override { Db::deleteInstance(); }

    static juce::File databaseFile() { return Db::getDatabaseFile(); }

    // Raw SQL for setting up old files and injecting failures, on a connection of its own.
    static void execute(const std::string& sql)
    {
        auto connection = DbStorage(databaseFile()).open();
        connection.execute(sql);
    }

    // name|type|notnull|default|pk of every column of a table, as SQLite reports them.
    static std::vector<std::string> describeColumns(const std::string& table)
    {
        auto connection = DbStorage(databaseFile()).open();
        auto statement = connection.prepare(
            "SELECT name || '|' || type || '|' || \"notnull\" || '|' || ifnull(dflt_value, 'none') || '|' || pk "
            "FROM pragma_table_info(?)");
        statement.bind(1, table);
        std::vector<std::string> columns;
        while (statement.step())
        {
            std::string column;
            statement.read(0, column);
            columns.push_back(column);
        }
        return columns;
    }

    ScopedTemporaryHome home;
};
