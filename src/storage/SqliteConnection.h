#pragma once

#include "SqliteStatement.h"

#include <string>

// One connection to a database file, opened for reading and writing (the file is created when
// missing) and closed when the object goes. Nothing else is set up on opening: no pragma, no
// busy time-out. Every failure raises DbError with SQLite's message.
class SqliteConnection
{
public:
    explicit SqliteConnection(const std::string& fileName);
    ~SqliteConnection();

    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&&) = delete;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqliteStatement prepare(const std::string& sql);

    // Runs one statement that takes no parameters, to its end.
    void execute(const std::string& sql);

    long long lastInsertRowId() const;
    int changes() const;

private:
    sqlite3* connection = nullptr;
};
