#include "SqlSchemaSync.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace
{
// The column affinity rules of SQLite, reduced to the two classes our columns use.
enum class TypeClass { integer, text, other };

TypeClass typeClassOf(std::string declaredType)
{
    std::transform(declaredType.begin(), declaredType.end(), declaredType.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (declaredType.find("INT") != std::string::npos)
        return TypeClass::integer;
    for (const char* textMark : { "CHAR", "CLOB", "TEXT" })
        if (declaredType.find(textMark) != std::string::npos)
            return TypeClass::text;
    return TypeClass::other;
}

TypeClass typeClassOf(SqlColumnInfo::Type type)
{
    return type == SqlColumnInfo::Type::integer ? TypeClass::integer : TypeClass::text;
}

bool sameName(const std::string& a, const std::string& b)
{
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}
} // namespace

void SqlSchemaSync::run(SqliteConnection& connection, const std::vector<const SqlTableInfo*>& tables)
{
    // IMMEDIATE takes the write lock at once, so a file in use elsewhere fails before any change.
    connection.execute("BEGIN IMMEDIATE");
    try
    {
        for (const auto* table : tables)
            syncTable(connection, *table);
        connection.execute("COMMIT");
    }
    catch (...)
    {
        try
        {
            connection.execute("ROLLBACK");
        }
        catch (...)
        {
            // The first failure is the one worth reporting; SQLite rolls back on close anyway.
        }
        throw;
    }
}

void SqlSchemaSync::syncTable(SqliteConnection& connection, const SqlTableInfo& table)
{
    const auto fileColumns = readColumns(connection, table.name);
    if (fileColumns.empty())
    {
        connection.execute(table.createStatement(table.name));
        return;
    }

    std::vector<const SqlColumnInfo*> missing;
    bool differs = false;
    for (const auto& column : table.columns)
    {
        const auto match = std::find_if(fileColumns.begin(), fileColumns.end(),
                                        [&](const FileColumn& f) { return sameName(f.name, column.name); });
        if (match == fileColumns.end())
            missing.push_back(&column);
        else if (! equals(*match, column))
            differs = true;
    }
    const bool hasExtra = std::any_of(fileColumns.begin(), fileColumns.end(), [&](const FileColumn& f)
                                      { return table.findColumn(f.name) == nullptr; });
    const bool allMissingHaveDefaults = std::all_of(missing.begin(), missing.end(), [](const SqlColumnInfo* c)
                                                    { return c->defaultValue.has_value(); });

    if (! differs && ! hasExtra && allMissingHaveDefaults)
        addColumns(connection, table, missing);
    else
        rebuild(connection, table, fileColumns);
}

std::vector<SqlSchemaSync::FileColumn> SqlSchemaSync::readColumns(SqliteConnection& connection,
                                                                  const std::string& table)
{
    auto statement = connection.prepare(
        "SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk FROM pragma_table_info(?)");
    statement.bind(1, table);
    std::vector<FileColumn> columns;
    while (statement.step())
    {
        FileColumn column;
        long long primaryKeyPosition = 0;
        statement.read(0, column.name);
        statement.read(1, column.declaredType);
        statement.read(2, column.notNull);
        statement.read(3, column.hasDefault);
        statement.read(4, primaryKeyPosition);
        column.primaryKey = primaryKeyPosition > 0;
        columns.push_back(column);
    }
    return columns;
}

bool SqlSchemaSync::equals(const FileColumn& fileColumn, const SqlColumnInfo& column)
{
    return typeClassOf(fileColumn.declaredType) == typeClassOf(column.type) && fileColumn.notNull == column.notNull
           && fileColumn.primaryKey == column.primaryKey && fileColumn.hasDefault == column.defaultValue.has_value();
}

void SqlSchemaSync::addColumns(SqliteConnection& connection, const SqlTableInfo& table,
                               const std::vector<const SqlColumnInfo*>& missing)
{
    for (const auto* column : missing)
        connection.execute("ALTER TABLE " + SqlColumnInfo::quote(table.name) + " ADD COLUMN " + column->definition());
}

void SqlSchemaSync::rebuild(SqliteConnection& connection, const SqlTableInfo& table,
                            const std::vector<FileColumn>& fileColumns)
{
    const std::string newName = table.name + "_kel_rebuild";
    connection.execute(table.createStatement(newName));

    std::string values;
    for (const auto& column : table.columns)
    {
        const auto shared = std::find_if(fileColumns.begin(), fileColumns.end(),
                                         [&](const FileColumn& f) { return sameName(f.name, column.name); });
        const auto value = shared == fileColumns.end()
                               ? column.fallbackValue()
                               : "COALESCE(" + SqlColumnInfo::quote(shared->name) + ", " + column.fallbackValue() + ")";
        values += (values.empty() ? "" : ", ") + value;
    }
    connection.execute("INSERT INTO " + SqlColumnInfo::quote(newName) + " (" + table.columnList() + ") SELECT "
                       + values + " FROM " + SqlColumnInfo::quote(table.name));

    const bool counts = std::any_of(table.columns.begin(), table.columns.end(),
                                    [](const SqlColumnInfo& c) { return c.autoIncrement; });
    const long long sequence = counts ? readSequence(connection, table.name) : 0;

    connection.execute("DROP TABLE " + SqlColumnInfo::quote(table.name));
    connection.execute("ALTER TABLE " + SqlColumnInfo::quote(newName) + " RENAME TO " + SqlColumnInfo::quote(table.name));

    if (counts)
        keepSequence(connection, table.name, sequence);
}

long long SqlSchemaSync::readSequence(SqliteConnection& connection, const std::string& table)
{
    // The new table has an AUTOINCREMENT key, so sqlite_sequence exists by now.
    auto statement = connection.prepare("SELECT seq FROM sqlite_sequence WHERE name = ?");
    statement.bind(1, table);
    long long sequence = 0;
    if (statement.step())
        statement.read(0, sequence);
    return sequence;
}

void SqlSchemaSync::keepSequence(SqliteConnection& connection, const std::string& table, long long sequence)
{
    auto update = connection.prepare("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?");
    update.bind(1, sequence);
    update.bind(2, table);
    update.step();
    if (connection.changes() > 0 || sequence <= 0)
        return;

    auto insert = connection.prepare("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)");
    insert.bind(1, table);
    insert.bind(2, sequence);
    insert.step();
}
