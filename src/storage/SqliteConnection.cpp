#include "SqliteConnection.h"

#include "DbError.h"

#include <sqlite3.h>

SqliteConnection::SqliteConnection(const std::string& fileName)
{
    const int result = sqlite3_open_v2(fileName.c_str(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK)
    {
        const std::string message = connection != nullptr ? sqlite3_errmsg(connection)
                                                           : sqlite3_errstr(result);
        sqlite3_close_v2(connection);
        throw DbError(message);
    }
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(connection);
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : connection(other.connection)
{
    other.connection = nullptr;
}

SqliteStatement SqliteConnection::prepare(const std::string& sql)
{
    return SqliteStatement(connection, sql);
}

void SqliteConnection::execute(const std::string& sql)
{
    auto statement = prepare(sql);
    while (statement.step())
    {
    }
}

long long SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(connection);
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(connection);
}
