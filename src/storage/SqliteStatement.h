#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement on an open connection. Values are only ever bound as parameters
// (indices start at 1); columns of a result row are read by index (starting at 0). Every failure
// raises DbError with SQLite's message.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3* connection, const std::string& sql);
    ~SqliteStatement();

    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int index, const std::string& value);
    void bind(int index, const char* value);
    void bind(int index, long long value);
    void bind(int index, int value);
    void bind(int index, bool value);

    // Runs the statement up to its next result row: true when a row is ready, false when done.
    bool step();

    // Makes the statement ready to run again, with every parameter unbound.
    void reset();

    // Reads as SQLite converts the column's value (NULL as the empty text or 0); a number read
    // into an int is clamped to the int range.
    void read(int column, std::string& value) const;
    void read(int column, long long& value) const;
    void read(int column, int& value) const;
    void read(int column, bool& value) const;
    bool isNull(int column) const;

private:
    void check(int resultCode) const;
    [[noreturn]] void fail() const;

    sqlite3* connection;
    sqlite3_stmt* statement = nullptr;
};
