#pragma once

#include <stdexcept>

// A failure reported by the database: what() is SQLite's own message for the connection
// (sqlite3_errmsg), with nothing added, so it can be logged or shown as it stands.
class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
