// The row operations of Db: downloads, queues and saved logins.

#include "Db.h"

#include "NumberText.h"
#include "Utf8Text.h"

namespace
{
// Rows may have been damaged or edited by hand, so their bytes are not trusted to be UTF-8.
juce::String textOf(const std::string& bytes)
{
    return Utf8Text::fromBytes(bytes);
}

juce::String chunkListText(const juce::Array<juce::int64>& chunks)
{
    juce::StringArray numbers;
    for (const auto bytes : chunks)
        numbers.add(juce::String(bytes));
    return numbers.joinIntoString(",");
}

// Appends the numbers of a chunk list text to chunks, splitting as StringArray::addTokens does
// with "," as break and '"' as quote character. Stops after DownloadInfo::maxChunkCount entries,
// so a damaged text cannot exhaust memory; false when it had to.
bool readChunkList(const juce::String& text, juce::Array<juce::int64>& chunks)
{
    if (text.isEmpty())
        return true;

    const juce::StringRef breaks(","), quotes("\"");
    for (auto token = text.getCharPointer();;)
    {
        if (chunks.size() >= DownloadInfo::maxChunkCount)
            return false;
        auto end = juce::CharacterFunctions::findEndOfToken(token, breaks.text, quotes.text);
        chunks.add(NumberText::toInt64(juce::String(token, end)));
        if (end.isEmpty())
            return true;
        token = ++end;
    }
}

// Without the database key every secret would be stored as the empty text, wiping the one the
// row holds; a record that carries none can still be written.
bool canStoreSecretsOf(const Db& db, const DownloadInfo& info)
{
    return db.encryptionKey.isNotEmpty()
           || (info.username.isEmpty() && info.password.isEmpty() && info.headers.size() == 0);
}

// Fills an empty record from a row whose header text the caller has decrypted already; notes
// gets a line for anything in the row that had to be cut.
void fillFromRow(const Db& db, const DbDownload& row, const juce::String& headerText, DownloadInfo& info,
                 juce::StringArray& notes)
{
    info.id = textOf(row.id);
    info.source = textOf(row.source);
    info.original = textOf(row.original);
    info.destination = textOf(row.destination);
    info.referer = textOf(row.referer);
    info.username = db.decrypt(textOf(row.username));
    info.password = db.decrypt(textOf(row.password));
    info.headers.deserialize(headerText);
    info.queueId = row.queueId;
    info.downloadOrder = row.downloadOrder;
    info.length = row.length;
    info.chunkSize = row.chunkSize;
    if (! readChunkList(textOf(row.chunks), info.chunks))
        notes.add("Chunk list of download " + info.id + " cut at " + juce::String(DownloadInfo::maxChunkCount)
                  + " entries");
    info.paused = row.paused;
    info.canResume = row.canResume;
    info.needsInfo = row.needsInfo;
    info.error = row.error;
    info.httpErrorCode = row.httpErrorCode;
    info.maxDownloadRate = row.maxDownloadRate;
    info.schedule = textOf(row.schedule);
    info.validator = textOf(row.validator);
    info.suggestedName = textOf(row.suggestedName);
    info.failureCause = row.failureCause;
    info.moveTarget = textOf(row.moveTarget);
}

QueueInfo queueFromRow(const DbQueue& row)
{
    QueueInfo info;
    info.id = row.id;
    info.name = textOf(row.name);
    info.paused = row.paused;
    info.maxDownloadRate = row.maxDownloadRate;
    info.schedule = textOf(row.schedule);
    info.overrideDownloadLocation = row.overrideDownloadLocation;
    info.downloadLocation = textOf(row.downloadLocation);
    return info;
}

// Ends a transaction that failed; the failure itself may have ended it already.
void rollBackQuietly(SqliteConnection& connection)
{
    try
    {
        connection.execute("ROLLBACK");
    }
    catch (const std::exception&)
    {
    }
}
} // namespace

//==================================================================================================
DbDownload Db::downloadToDb(const DownloadInfo& info) const
{
    auto row = plainDownloadRow(info);
    row.username = encrypt(info.username).toStdString();
    row.password = encrypt(info.password).toStdString();
    row.headers = encrypt(info.headers.serialize()).toStdString();
    return row;
}

DbDownload Db::plainDownloadRow(const DownloadInfo& info)
{
    DbDownload row;
    row.id = info.id.toStdString();
    row.source = info.source.toStdString();
    row.original = info.original.toStdString();
    row.destination = info.destination.toStdString();
    row.referer = info.referer.toStdString();
    row.username = info.username.toStdString();
    row.password = info.password.toStdString();
    row.headers = info.headers.serialize().toStdString();
    row.queueId = info.queueId;
    row.downloadOrder = info.downloadOrder;
    row.length = info.length;
    row.chunkSize = info.chunkSize;
    row.chunks = chunkListText(info.chunks).toStdString();
    row.paused = info.paused;
    row.canResume = info.canResume;
    row.error = info.error;
    row.needsInfo = info.needsInfo;
    row.httpErrorCode = info.httpErrorCode;
    row.maxDownloadRate = info.maxDownloadRate;
    row.schedule = info.schedule.toStdString();
    row.validator = info.validator.toStdString();
    row.suggestedName = info.suggestedName.toStdString();
    row.failureCause = info.failureCause;
    row.moveTarget = info.moveTarget.toStdString();
    return row;
}

std::string Db::digestOf(const DbDownload& plainRow)
{
    // The values themselves, not a hash of them: comparing them is cheaper than hashing, and no
    // two different rows can ever compare equal.
    return DbSchema::table<DbDownload>().encodeRow(plainRow);
}

juce::StringArray Db::writeDownloadRows(const DownloadInfo* records, size_t count)
{
    juce::StringArray failures;
    const juce::ScopedLock scopedLock(lock);
    try
    {
        const auto& table = DbSchema::table<DbDownload>();
        auto connection = db().open();
        // One transaction: the rows reach the disk together, at the cost of one sync.
        connection.execute("BEGIN");
        std::vector<const DownloadInfo*> written;
        {
            auto statement = table.prepareReplace(connection);
            for (size_t i = 0; i < count; ++i)
            {
                const auto& info = records[i];
                if (! canStoreSecretsOf(*this, info))
                {
                    failures.add("Refused to save download " + info.id + ": the database key is not set");
                    continue;
                }
                const auto stored = storedDownloads.find(info.id);
                if (stored != storedDownloads.end() && stored->second.hasSameValuesAs(info))
                    continue;
                try
                {
                    table.replace(statement, downloadToDb(info));
                    written.push_back(&info);
                }
                catch (const std::exception& e)
                {
                    failures.add(Utf8Text::fromCString(e.what()));
                }
            }
        }
        try
        {
            connection.execute("COMMIT");
        }
        catch (...)
        {
            // Whatever the rows hold now is unknown: the next save writes them again.
            for (const auto* info : written)
                storedDownloads.erase(info->id);
            rollBackQuietly(connection);
            throw;
        }
        for (const auto* info : written)
            rememberStored(*info);
    }
    catch (const std::exception& e)
    {
        failures.add(Utf8Text::fromCString(e.what()));
    }
    return failures;
}

bool Db::setDownloads(const std::vector<DownloadInfo>& downloads)
{
    if (downloads.empty())
        return true;
    // The lock is released inside writeDownloadRows, before anything is logged.
    const auto failures = writeDownloadRows(downloads.data(), downloads.size());
    for (const auto& failure : failures)
        logQuietly(failure);
    return failures.isEmpty();
}

bool Db::replaceDownload(const DownloadInfo& info)
{
    return setDownloads({ info });
}

bool Db::deleteDownload(const juce::String& id)
{
    return withStorageLogged([this, &id](DbStorage& storage) {
        storedDownloads.erase(id);
        storage.remove<DbDownload>(id.toStdString());
    });
}

bool Db::deleteDownloads(const juce::StringArray& ids)
{
    if (ids.isEmpty())
        return true;
    return withStorageLogged([this, &ids](DbStorage& storage) {
        // Whatever a failure leaves, the next save of such a record writes its row anew.
        for (const auto& id : ids)
            storedDownloads.erase(id);
        const auto& table = DbSchema::table<DbDownload>();
        auto connection = storage.open();
        // One transaction: a removal of thousands of rows costs one sync, not one per row.
        connection.execute("BEGIN");
        try
        {
            auto statement = table.prepareRemove(connection);
            for (const auto& id : ids)
                table.remove(statement, id.toStdString());
            connection.execute("COMMIT");
        }
        catch (...)
        {
            rollBackQuietly(connection);
            throw;
        }
    });
}

std::vector<DownloadInfo> Db::getDownloads()
{
    std::vector<DownloadInfo> downloads;
    juce::StringArray notes;
    {
        const juce::ScopedLock scopedLock(lock);
        const auto rows = db().getAll<DbDownload>();
        downloads.reserve(rows.size());
        for (const auto& row : rows)
        {
            auto& info = downloads.emplace_back();
            const auto headerText = decrypt(textOf(row.headers));
            fillFromRow(*this, row, headerText, info, notes);
            rememberLoadedRow(row, headerText, info);
        }
    }
    for (const auto& note : notes)
        logQuietly(note);
    return downloads;
}

void Db::rememberLoadedRow(const DbDownload& row, const juce::String& headerText, const DownloadInfo& info)
{
    // Only a row that saving the loaded record would write back unchanged is known: a damaged
    // number, a cut chunk list, a secret that did not decrypt or header text in another form is
    // written anew on the next save, as it would be without this.
    // The record holds the login exactly as decrypted, so it is not decrypted again for every row
    // loaded; the header text is passed in because the record keeps it only in parsed form.
    auto storedPlain = row;
    storedPlain.username = info.username.toStdString();
    storedPlain.password = info.password.toStdString();
    storedPlain.headers = headerText.toStdString();
    const bool secretsRead = (row.username.empty() || ! storedPlain.username.empty())
                             && (row.password.empty() || ! storedPlain.password.empty())
                             && (row.headers.empty() || ! storedPlain.headers.empty());

    if (secretsRead && digestOf(storedPlain) == digestOf(plainDownloadRow(info)))
        rememberStored(info);
    else
        storedDownloads.erase(info.id);
}

void Db::rememberStored(const DownloadInfo& info)
{
    storedDownloads.erase(info.id);
    storedDownloads.emplace(info.id, info);
}

//==================================================================================================
DbQueue Db::queueToDb(const QueueInfo& info)
{
    DbQueue row;
    row.id = info.id;
    row.name = info.name.toStdString();
    row.paused = info.paused;
    row.maxDownloadRate = info.maxDownloadRate;
    row.schedule = info.schedule.toStdString();
    row.overrideDownloadLocation = info.overrideDownloadLocation;
    row.downloadLocation = info.downloadLocation.toStdString();
    return row;
}

std::vector<QueueInfo> Db::getQueues()
{
    const auto rows = withStorage([](DbStorage& storage) { return storage.getAll<DbQueue>(); });
    std::vector<QueueInfo> queues;
    queues.reserve(rows.size());
    for (const auto& row : rows)
        queues.push_back(queueFromRow(row));
    return queues;
}

int Db::insertQueue(const QueueInfo& info)
{
    const auto row = queueToDb(info);
    return static_cast<int>(withStorage([&row](DbStorage& storage) { return storage.insert(row); }));
}

void Db::insertQueueWithId(const QueueInfo& info)
{
    const auto row = queueToDb(info);
    withStorage([&row](DbStorage& storage) { storage.insertWithKey(row); });
}

void Db::updateQueue(const QueueInfo& info)
{
    const auto row = queueToDb(info);
    withStorage([&row](DbStorage& storage) { storage.update(row); });
}

void Db::deleteQueue(int queueId)
{
    withStorage([queueId](DbStorage& storage) { storage.remove<DbQueue>(queueId); });
}

//==================================================================================================
void Db::setLogin(const juce::String& domain, const juce::String& username, const juce::String& password)
{
    if (encryptionKey.isEmpty() && (username.isNotEmpty() || password.isNotEmpty()))
    {
        logQuietly("Refused to save the login for " + domain + ": the database key is not set");
        return;
    }

    DbLogin row;
    row.username = encrypt(username).toStdString();
    row.password = encrypt(password).toStdString();
    row.domain = domain.toStdString();
    withStorageLogged([&row](DbStorage& storage) { storage.replace(row); });
}

std::unique_ptr<LoginInfo> Db::getLogin(const juce::String& domain)
{
    try
    {
        return withStorage([this, &domain](DbStorage& storage) {
            const auto row = storage.get<DbLogin>(domain.toStdString());
            auto login = std::make_unique<LoginInfo>();
            login->username = decrypt(textOf(row.username));
            login->password = decrypt(textOf(row.password));
            login->domain = textOf(row.domain);
            return login;
        });
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}
