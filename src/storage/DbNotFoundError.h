#pragma once

#include <stdexcept>

// Raised by a read of one row by its key when the table holds no row with that key. It is not a
// DbError: nothing went wrong with the database, so callers can tell "absent" from "failed".
class DbNotFoundError : public std::runtime_error
{
public:
    DbNotFoundError() : std::runtime_error("Not found") {}
};
