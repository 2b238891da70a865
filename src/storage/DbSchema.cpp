#include "DbSchema.h"

template <>
const SqlTable<DbDownload>& DbSchema::table<DbDownload>()
{
    using C = SqlColumn<DbDownload>;
    static const SqlTable<DbDownload> downloads("downloads", {
        C("id", &DbDownload::id).primaryKey(),
        C("source", &DbDownload::source),
        C("original", &DbDownload::original),
        C("destination", &DbDownload::destination),
        C("referer", &DbDownload::referer),
        C("username", &DbDownload::username),
        C("password", &DbDownload::password),
        C("length", &DbDownload::length),
        C("canResume", &DbDownload::canResume),
        C("chunkSize", &DbDownload::chunkSize),
        C("chunks", &DbDownload::chunks),
        C("headers", &DbDownload::headers),
        C("paused", &DbDownload::paused),
        C("queueId", &DbDownload::queueId).defaultValue("1"),
        C("downloadOrder", &DbDownload::downloadOrder).defaultValue("0"),
        C("error", &DbDownload::error).defaultValue("0"),
        C("needsInfo", &DbDownload::needsInfo).defaultValue("0"),
        C("httpErrorCode", &DbDownload::httpErrorCode).defaultValue("0"),
        C("maxDownloadRate", &DbDownload::maxDownloadRate).defaultValue("-1"),
        C("schedule", &DbDownload::schedule),
        C("validator", &DbDownload::validator).defaultValue("''"),
        C("suggestedName", &DbDownload::suggestedName).defaultValue("''"),
        C("failureCause", &DbDownload::failureCause).defaultValue("0"),
        C("moveTarget", &DbDownload::moveTarget).defaultValue("''"),
    });
    return downloads;
}

template <>
const SqlTable<DbQueue>& DbSchema::table<DbQueue>()
{
    using C = SqlColumn<DbQueue>;
    static const SqlTable<DbQueue> queues("queues", {
        C("id", &DbQueue::id).primaryKey().autoIncrement(),
        C("name", &DbQueue::name),
        C("maxDownloadRate", &DbQueue::maxDownloadRate),
        C("paused", &DbQueue::paused),
        C("schedule", &DbQueue::schedule),
        C("overrideDownloadLocation", &DbQueue::overrideDownloadLocation).defaultValue("0"),
        C("downloadLocation", &DbQueue::downloadLocation).defaultValue("''"),
    });
    return queues;
}

template <>
const SqlTable<DbLogin>& DbSchema::table<DbLogin>()
{
    using C = SqlColumn<DbLogin>;
    static const SqlTable<DbLogin> logins("logins", {
        C("domain", &DbLogin::domain).primaryKey(),
        C("username", &DbLogin::username),
        C("password", &DbLogin::password),
    });
    return logins;
}

template <>
const SqlTable<DbSetting>& DbSchema::table<DbSetting>()
{
    using C = SqlColumn<DbSetting>;
    static const SqlTable<DbSetting> settings("settings", {
        C("key", &DbSetting::key).primaryKey(),
        C("value", &DbSetting::value),
    });
    return settings;
}

template <>
const SqlTable<DbCategory>& DbSchema::table<DbCategory>()
{
    using C = SqlColumn<DbCategory>;
    static const SqlTable<DbCategory> categories("categories", {
        C("id", &DbCategory::id).primaryKey().autoIncrement(),
        C("name", &DbCategory::name),
        C("downloadPath", &DbCategory::downloadPath),
        C("rememberPath", &DbCategory::rememberPath).defaultValue("1"),
        C("extensions", &DbCategory::extensions),
        C("matchingWebsites", &DbCategory::matchingWebsites),
    });
    return categories;
}

std::vector<const SqlTableInfo*> DbSchema::allTables()
{
    return { &table<DbDownload>().getInfo(), &table<DbQueue>().getInfo(), &table<DbLogin>().getInfo(),
             &table<DbSetting>().getInfo(), &table<DbCategory>().getInfo() };
}
