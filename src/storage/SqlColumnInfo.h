#pragma once

#include <optional>
#include <string>

// The schema of one table column, as our table descriptions declare it. Every column of the
// database is NOT NULL.
struct SqlColumnInfo
{
    enum class Type { integer, text };

    std::string name;
    Type type = Type::text;
    bool primaryKey = false;
    bool autoIncrement = false;
    bool notNull = true;
    std::optional<std::string> defaultValue; // an SQL literal from the table description: 1, -1, ''

    // The column's part of CREATE TABLE or ALTER TABLE ADD COLUMN, e.g. "queueId" INTEGER NOT NULL DEFAULT 1.
    std::string definition() const;

    // A literal that a copied row gets when it has no value for this column: the default when there
    // is one, else '' or 0 by type.
    std::string fallbackValue() const;

    // Quotes an identifier for SQL text. Identifiers come only from table descriptions in the code,
    // never from data.
    static std::string quote(const std::string& identifier);
};
