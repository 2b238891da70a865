#pragma once

#include "DbSchema.h"
#include "SqliteConnection.h"

#include <juce_core/juce_core.h>

// The database file with its five tables, as Db::db hands it out for one operation. It keeps no
// connection: every operation below opens its own and closes it before returning, normally or by
// an exception. The caller holds Db::lock for as long as it uses the storage.
//
// Every operation raises DbError (what() is SQLite's message) when the file cannot be opened or
// a statement fails; get also raises DbNotFoundError. Records name their table by type:
//     storage.getAll<DbQueue>(), storage.get<DbLogin>(domain), storage.remove<DbQueue>(id)
class DbStorage
{
public:
    // Creates the file's folder (mode 0700) when it is missing; a failure shows later, when an
    // operation cannot open the file. Opens nothing.
    explicit DbStorage(juce::File databaseFile);

    const juce::File& getFile() const { return file; }

    // Closes the folder (mode 0700) and the database's files, journal and write-ahead files
    // included (mode 0600), to other users; databases of earlier versions may have been left
    // readable. Raises DbError naming the folder or file that is a symbolic link, another
    // user's, or cannot be narrowed: the user's history is never stored through such a path.
    void makePrivate() const;

    // A new connection to the file; a missing file is created first with mode 0600.
    SqliteConnection open() const;

    // Brings the file's tables in line with the schema, keeping rows (see SqlSchemaSync).
    void syncSchema() const;

    template <typename Record>
    std::vector<Record> getAll() const
    {
        auto connection = open();
        return DbSchema::table<Record>().getAll(connection);
    }

    template <typename Record, typename Key>
    Record get(const Key& key) const
    {
        auto connection = open();
        return DbSchema::table<Record>().get(connection, key);
    }

    // Returns the new row's id.
    template <typename Record>
    long long insert(const Record& record) const
    {
        auto connection = open();
        return DbSchema::table<Record>().insert(connection, record);
    }

    // Adds a row under the record's own key; raises DbError when the key is taken.
    template <typename Record>
    void insertWithKey(const Record& record) const
    {
        auto connection = open();
        DbSchema::table<Record>().insertWithKey(connection, record);
    }

    template <typename Record>
    void replace(const Record& record) const
    {
        auto connection = open();
        DbSchema::table<Record>().replace(connection, record);
    }

    template <typename Record>
    void update(const Record& record) const
    {
        auto connection = open();
        DbSchema::table<Record>().update(connection, record);
    }

    template <typename Record, typename Key>
    void remove(const Key& key) const
    {
        auto connection = open();
        DbSchema::table<Record>().remove(connection, key);
    }

private:
    juce::File file;
};
