#pragma once

#include "SqlColumnInfo.h"

#include <vector>

// The schema of one table and the SQL text of the statements run on it. The text is made only of
// the identifiers of the description and "?" placeholders; values are always bound.
struct SqlTableInfo
{
    std::string name;
    std::vector<SqlColumnInfo> columns;

    const SqlColumnInfo* findColumn(const std::string& columnName) const;
    // Index of the one primary-key column; throws std::logic_error for a table without one.
    size_t keyIndex() const;

    std::string createStatement(const std::string& tableName) const;
    std::string selectAllStatement() const;
    std::string selectByKeyStatement() const;
    // Names every column except an AUTOINCREMENT key, which the database assigns.
    std::string insertStatement() const;
    // Names every column, the key included, for a row whose key the caller chooses.
    std::string insertWithKeyStatement() const;
    std::string replaceStatement() const;
    // Sets every column but the key, in table order, then binds the key last.
    std::string updateStatement() const;
    std::string removeStatement() const;

    // Whether the insert statement leaves out column index (an AUTOINCREMENT key).
    bool insertSkips(size_t index) const;

    std::string columnList() const;
};
