#pragma once

#include "DbNotFoundError.h"
#include "SqlColumn.h"
#include "SqlTableInfo.h"
#include "SqliteConnection.h"

#include <vector>

// A table description: its name and its columns, each bound to a member of Record, with exactly
// one primary-key column. It runs the row operations of the table on a connection, one statement
// each; every value is bound as a parameter. Failures raise DbError with SQLite's message.
template <typename Record>
class SqlTable
{
public:
    SqlTable(std::string name, std::vector<SqlColumn<Record>> tableColumns)
        : columns(std::move(tableColumns))
    {
        info.name = std::move(name);
        for (const auto& column : columns)
            info.columns.push_back(column.getInfo());
        keyIndex = info.keyIndex();
    }

    const SqlTableInfo& getInfo() const { return info; }

    // Every row, in no particular order.
    std::vector<Record> getAll(SqliteConnection& connection) const
    {
        auto statement = connection.prepare(info.selectAllStatement());
        std::vector<Record> rows;
        while (statement.step())
            rows.push_back(readRow(statement));
        return rows;
    }

    // The row whose key equals key; raises DbNotFoundError when there is none.
    template <typename Key>
    Record get(SqliteConnection& connection, const Key& key) const
    {
        auto statement = connection.prepare(info.selectByKeyStatement());
        statement.bind(1, key);
        if (! statement.step())
            throw DbNotFoundError();
        return readRow(statement);
    }

    // Adds a row and returns its row id. An AUTOINCREMENT key is left to the database, so the
    // returned id is the new row's key.
    long long insert(SqliteConnection& connection, const Record& record) const
    {
        auto statement = connection.prepare(info.insertStatement());
        int index = 1;
        for (size_t i = 0; i < columns.size(); ++i)
            if (! info.insertSkips(i))
                columns[i].bind(statement, index++, record);
        statement.step();
        return connection.lastInsertRowId();
    }

    // Adds a row with the record's own key, also for an AUTOINCREMENT key (which the database
    // then never gives out again); raises DbError when a row with that key exists.
    void insertWithKey(SqliteConnection& connection, const Record& record) const
    {
        auto statement = connection.prepare(info.insertWithKeyStatement());
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].bind(statement, static_cast<int>(i) + 1, record);
        statement.step();
    }

    // Writes the whole row, replacing any row with the same key.
    void replace(SqliteConnection& connection, const Record& record) const
    {
        auto statement = prepareReplace(connection);
        replace(statement, record);
    }

    // The statement of replace, prepared once for many rows.
    SqliteStatement prepareReplace(SqliteConnection& connection) const
    {
        return connection.prepare(info.replaceStatement());
    }

    // Runs a statement from prepareReplace for one record and makes it ready for the next.
    void replace(SqliteStatement& statement, const Record& record) const
    {
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].bind(statement, static_cast<int>(i) + 1, record);
        stepAndReset(statement);
    }

    // Every column's value in one text; two records give the same text exactly when every
    // column holds the same value.
    std::string encodeRow(const Record& record) const
    {
        std::string text;
        for (const auto& column : columns)
            column.append(text, record);
        return text;
    }

    // Writes every column but the key over the row with the record's key; no row, no change.
    void update(SqliteConnection& connection, const Record& record) const
    {
        auto statement = connection.prepare(info.updateStatement());
        int index = 1;
        for (size_t i = 0; i < columns.size(); ++i)
            if (i != keyIndex)
                columns[i].bind(statement, index++, record);
        columns[keyIndex].bind(statement, index, record);
        statement.step();
    }

    template <typename Key>
    void remove(SqliteConnection& connection, const Key& key) const
    {
        auto statement = prepareRemove(connection);
        remove(statement, key);
    }

    // The statement of remove, prepared once for many rows.
    SqliteStatement prepareRemove(SqliteConnection& connection) const
    {
        return connection.prepare(info.removeStatement());
    }

    // Runs a statement from prepareRemove for one key and makes it ready for the next.
    template <typename Key>
    void remove(SqliteStatement& statement, const Key& key) const
    {
        statement.bind(1, key);
        stepAndReset(statement);
    }

private:
    // Runs a prepared statement once and makes it ready for the next row, also when it fails.
    static void stepAndReset(SqliteStatement& statement)
    {
        try
        {
            statement.step();
        }
        catch (...)
        {
            statement.reset();
            throw;
        }
        statement.reset();
    }

    Record readRow(const SqliteStatement& statement) const
    {
        Record record {};
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].read(statement, static_cast<int>(i), record);
        return record;
    }

    std::vector<SqlColumn<Record>> columns;
    SqlTableInfo info;
    size_t keyIndex = 0;
};
