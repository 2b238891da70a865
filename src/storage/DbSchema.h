#pragma once

#include "DbCategory.h"
#include "DbDownload.h"
#include "DbLogin.h"
#include "DbQueue.h"
#include "DbSetting.h"
#include "SqlTable.h"

#include <vector>

// The five tables of the database, each bound to its row record. Statements name the columns in
// table order, which is not always the order of the record's members.
class DbSchema
{
public:
    template <typename Record>
    static const SqlTable<Record>& table();

    // downloads, queues, logins, settings, categories
    static std::vector<const SqlTableInfo*> allTables();
};

template <> const SqlTable<DbDownload>& DbSchema::table<DbDownload>();
template <> const SqlTable<DbQueue>& DbSchema::table<DbQueue>();
template <> const SqlTable<DbLogin>& DbSchema::table<DbLogin>();
template <> const SqlTable<DbSetting>& DbSchema::table<DbSetting>();
template <> const SqlTable<DbCategory>& DbSchema::table<DbCategory>();
