#pragma once

#include "SqlColumnInfo.h"
#include "SqliteStatement.h"

#include <functional>
#include <string>
#include <type_traits>

// One column of a table description, bound to a member of the table's row record. A text member
// is a std::string of UTF-8 bytes and maps to TEXT; an int, long long or bool member maps to
// INTEGER (flags as 0 and 1). The modifiers add the column's key and default clauses:
//     SqlColumn<DbQueue>("id", &DbQueue::id).primaryKey().autoIncrement()
//     SqlColumn<DbQueue>("downloadLocation", &DbQueue::downloadLocation).defaultValue("''")
template <typename Record>
class SqlColumn
{
public:
    template <typename Member>
    SqlColumn(std::string name, Member Record::*member)
        : bindMember([member](SqliteStatement& statement, int index, const Record& record)
                     { statement.bind(index, record.*member); }),
          readMember([member](const SqliteStatement& statement, int column, Record& record)
                     { statement.read(column, record.*member); }),
          appendMember([member](std::string& text, const Record& record) { appendValue(text, record.*member); })
    {
        static_assert(std::is_same_v<Member, std::string> || std::is_same_v<Member, int>
                          || std::is_same_v<Member, long long> || std::is_same_v<Member, bool>,
                      "a column binds a std::string, int, long long or bool member");
        info.name = std::move(name);
        info.type = std::is_same_v<Member, std::string> ? SqlColumnInfo::Type::text
                                                        : SqlColumnInfo::Type::integer;
    }

    SqlColumn& primaryKey()
    {
        info.primaryKey = true;
        return *this;
    }

    SqlColumn& autoIncrement()
    {
        info.autoIncrement = true;
        return *this;
    }

    // literal is SQL text from the description itself: a number such as -1, or '' for the empty text.
    SqlColumn& defaultValue(std::string literal)
    {
        info.defaultValue = std::move(literal);
        return *this;
    }

    const SqlColumnInfo& getInfo() const { return info; }

    void bind(SqliteStatement& statement, int index, const Record& record) const
    {
        bindMember(statement, index, record);
    }

    void read(const SqliteStatement& statement, int column, Record& record) const
    {
        readMember(statement, column, record);
    }

    // Appends the column's value in a form that tells every value apart: a text's length comes
    // before its bytes, a number takes eight bytes.
    void append(std::string& text, const Record& record) const
    {
        appendMember(text, record);
    }

private:
    static void appendValue(std::string& text, const std::string& value)
    {
        appendValue(text, static_cast<long long>(value.size()));
        text += value;
    }

    template <typename Number>
    static void appendValue(std::string& text, Number value)
    {
        const auto wide = static_cast<long long>(value);
        text.append(reinterpret_cast<const char*>(&wide), sizeof(wide));
    }

    SqlColumnInfo info;
    std::function<void(SqliteStatement&, int, const Record&)> bindMember;
    std::function<void(const SqliteStatement&, int, Record&)> readMember;
    std::function<void(std::string&, const Record&)> appendMember;
};
