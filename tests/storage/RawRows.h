#pragma once

#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

// Reads the database file through SQLite's own interface, without the program's table mapping,
// to see exactly what a row holds. Each result row comes back as its columns' texts joined by "|"
// (NULL as "NULL").
inline std::vector<std::string> rawRows(const juce::File& databaseFile, const std::string& sql)
{
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(databaseFile.getFullPathName().toRawUTF8(), &connection, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK)
    {
        sqlite3_close(connection);
        throw std::runtime_error("cannot open the database file");
    }

    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
    {
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
            {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row += (column == 0 ? "" : "|") + std::string(text != nullptr ? text : "NULL");
            }
            rows.push_back(row);
        }
    }
    const std::string error = sqlite3_errmsg(connection);
    const bool failed = statement == nullptr;
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    if (failed)
        throw std::runtime_error(error);
    return rows;
}

// The text of the single column of the single row that sql selects.
inline std::string rawValue(const juce::File& databaseFile, const std::string& sql)
{
    const auto rows = rawRows(databaseFile, sql);
    if (rows.size() != 1)
        throw std::runtime_error("expected one row, got " + std::to_string(rows.size()) + " for " + sql);
    return rows.front();
}
