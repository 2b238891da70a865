#include "SqlColumnInfo.h"

std::string SqlColumnInfo::definition() const
{
    std::string text = quote(name) + (type == Type::integer ? " INTEGER" : " TEXT");
    if (primaryKey)
        text += " PRIMARY KEY";
    if (autoIncrement)
        text += " AUTOINCREMENT";
    if (notNull)
        text += " NOT NULL";
    if (defaultValue)
        text += " DEFAULT " + *defaultValue;
    return text;
}

std::string SqlColumnInfo::fallbackValue() const
{
    if (defaultValue)
        return *defaultValue;
    return type == Type::integer ? "0" : "''";
}

std::string SqlColumnInfo::quote(const std::string& identifier)
{
    std::string quoted = "\"";
    for (const char c : identifier)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
