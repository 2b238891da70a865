#include "SqlTableInfo.h"

#include <sqlite3.h>
#include <stdexcept>

namespace
{
std::string placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}
} // namespace

const SqlColumnInfo* SqlTableInfo::findColumn(const std::string& columnName) const
{
    // SQLite matches identifiers without regard to ASCII case, and so does this.
    for (const auto& column : columns)
        if (sqlite3_stricmp(column.name.c_str(), columnName.c_str()) == 0)
            return &column;
    return nullptr;
}

size_t SqlTableInfo::keyIndex() const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].primaryKey)
            return i;
    throw std::logic_error("table " + name + " has no primary key");
}

std::string SqlTableInfo::createStatement(const std::string& tableName) const
{
    std::string text = "CREATE TABLE " + SqlColumnInfo::quote(tableName) + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i == 0 ? "" : ", ") + columns[i].definition();
    return text + ")";
}

std::string SqlTableInfo::columnList() const
{
    std::string text;
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i == 0 ? "" : ", ") + SqlColumnInfo::quote(columns[i].name);
    return text;
}

std::string SqlTableInfo::selectAllStatement() const
{
    return "SELECT " + columnList() + " FROM " + SqlColumnInfo::quote(name);
}

std::string SqlTableInfo::selectByKeyStatement() const
{
    return selectAllStatement() + " WHERE " + SqlColumnInfo::quote(columns[keyIndex()].name) + " = ?";
}

bool SqlTableInfo::insertSkips(size_t index) const
{
    return columns[index].primaryKey && columns[index].autoIncrement;
}

std::string SqlTableInfo::insertStatement() const
{
    std::string names;
    size_t count = 0;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        if (insertSkips(i))
            continue;
        names += (count++ == 0 ? "" : ", ") + SqlColumnInfo::quote(columns[i].name);
    }
    return "INSERT INTO " + SqlColumnInfo::quote(name) + " (" + names + ") VALUES (" + placeholders(count) + ")";
}

std::string SqlTableInfo::insertWithKeyStatement() const
{
    return "INSERT INTO " + SqlColumnInfo::quote(name) + " (" + columnList() + ") VALUES ("
           + placeholders(columns.size()) + ")";
}

std::string SqlTableInfo::replaceStatement() const
{
    return "REPLACE INTO " + SqlColumnInfo::quote(name) + " (" + columnList() + ") VALUES ("
           + placeholders(columns.size()) + ")";
}

std::string SqlTableInfo::updateStatement() const
{
    const auto key = keyIndex();
    std::string assignments;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        if (i == key)
            continue;
        assignments += (assignments.empty() ? "" : ", ") + SqlColumnInfo::quote(columns[i].name) + " = ?";
    }
    return "UPDATE " + SqlColumnInfo::quote(name) + " SET " + assignments + " WHERE "
           + SqlColumnInfo::quote(columns[key].name) + " = ?";
}

std::string SqlTableInfo::removeStatement() const
{
    return "DELETE FROM " + SqlColumnInfo::quote(name) + " WHERE " + SqlColumnInfo::quote(columns[keyIndex()].name)
           + " = ?";
}
