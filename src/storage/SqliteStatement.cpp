#include "SqliteStatement.h"

#include "DbError.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

SqliteStatement::SqliteStatement(sqlite3* connectionToUse, const std::string& sql)
    : connection(connectionToUse)
{
    if (sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr)
        != SQLITE_OK)
        fail();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : connection(other.connection), statement(other.statement)
{
    other.statement = nullptr;
}

void SqliteStatement::bind(int index, const std::string& value)
{
    check(sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::bind(int index, const char* value)
{
    bind(index, std::string(value));
}

void SqliteStatement::bind(int index, long long value)
{
    check(sqlite3_bind_int64(statement, index, value));
}

void SqliteStatement::bind(int index, int value)
{
    bind(index, static_cast<long long>(value));
}

void SqliteStatement::bind(int index, bool value)
{
    bind(index, value ? 1LL : 0LL);
}

bool SqliteStatement::step()
{
    switch (sqlite3_step(statement))
    {
        case SQLITE_ROW:  return true;
        case SQLITE_DONE: return false;
        default:          fail();
    }
}

void SqliteStatement::reset()
{
    // sqlite3_reset repeats the error of a failed step, which was raised already.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

void SqliteStatement::read(int column, std::string& value) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
    value.assign(text != nullptr ? text : "", text != nullptr ? size : 0);
}

void SqliteStatement::read(int column, long long& value) const
{
    value = sqlite3_column_int64(statement, column);
}

void SqliteStatement::read(int column, int& value) const
{
    // A number beyond the range (a damaged or hand-edited row) is clamped rather than cut down
    // to its low bits, which would turn 4294967297 into 1.
    const auto wide = sqlite3_column_int64(statement, column);
    value = static_cast<int>(std::clamp<sqlite3_int64>(wide, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
}

void SqliteStatement::read(int column, bool& value) const
{
    value = sqlite3_column_int64(statement, column) != 0;
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

void SqliteStatement::check(int resultCode) const
{
    if (resultCode != SQLITE_OK)
        fail();
}

void SqliteStatement::fail() const
{
    throw DbError(sqlite3_errmsg(connection));
}
