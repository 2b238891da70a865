#pragma once

#include "SqlTableInfo.h"
#include "SqliteConnection.h"

#include <vector>

// Brings the tables of a database file in line with table descriptions while keeping their rows,
// all in one transaction: when any step fails the file is left exactly as it was and DbError is
// raised with SQLite's message.
//
// Table by table, columns matched by name:
// - a missing table is created;
// - a table whose columns all equal the description's is left alone; columns are equal when their
//   type class (integer or text), NOT NULL, primary-key flag and having a default at all agree;
// - a table that only lacks columns which all have defaults gains them in place;
// - any other table (extra columns, differing columns, a missing column without a default) is
//   rebuilt: a new table is filled from the old one's shared columns, missing values taking the
//   default (or '' or 0), the old table dropped and the new one renamed. An AUTOINCREMENT counter
//   keeps its value, so an id once given out is never given again.
class SqlSchemaSync
{
public:
    static void run(SqliteConnection& connection, const std::vector<const SqlTableInfo*>& tables);

private:
    struct FileColumn
    {
        std::string name;
        std::string declaredType;
        bool notNull = false;
        bool hasDefault = false;
        bool primaryKey = false;
    };

    static void syncTable(SqliteConnection& connection, const SqlTableInfo& table);
    static std::vector<FileColumn> readColumns(SqliteConnection& connection, const std::string& table);
    static bool equals(const FileColumn& fileColumn, const SqlColumnInfo& column);
    static void addColumns(SqliteConnection& connection, const SqlTableInfo& table,
                           const std::vector<const SqlColumnInfo*>& missing);
    static void rebuild(SqliteConnection& connection, const SqlTableInfo& table,
                        const std::vector<FileColumn>& fileColumns);
    static long long readSequence(SqliteConnection& connection, const std::string& table);
    static void keepSequence(SqliteConnection& connection, const std::string& table, long long sequence);
};
