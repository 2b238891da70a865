#pragma once

#include "DbError.h"
#include "DbInitError.h"
#include "DbNotFoundError.h"
#include "DbStorage.h"
#include "DownloadInfo.h"
#include "LoginInfo.h"
#include "QueueInfo.h"
#include "Utf8Text.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class KeyStore;

// The process's one way into the database file (~/.config/kel/kel.db on Linux): the database lock,
// the in-memory copy of the settings table and the key of the stored secrets.
//
// What raises and what does not:
// - init raises DbInitError; the row operations say below which of them raise and which log.
// - db() raises nothing; the operations of the DbStorage it returns raise DbError (and get also
//   DbNotFoundError), which withStorage passes on and withStorageLogged logs and swallows.
// - encrypt, decrypt and setEncryptionKey never raise.
class Db
{
public:
    ~Db();

    // Taken by every database operation and every read of settingsCache, from any thread; it is the
    // innermost lock of the program, so nothing takes another lock or logs a database error while
    // holding it. (The one-time empty-key refusal of encrypt and decrypt may log under a caller's
    // lock; the logger's own lock never waits for this one.)
    juce::CriticalSection lock;
    // Setting key to value, exactly as stored (encrypted values stay encrypted). Guarded by lock.
    juce::HashMap<juce::String, juce::String> settingsCache { 101 };
    // Set once at start-up by setEncryptionKey, before other threads use Db.
    juce::String encryptionKey;

    // The service and account under which the database key is kept in the key store.
    static constexpr const char* keyStoreService = "Olvex Download Manager";
    static constexpr const char* keyStoreAccount = "VYBgc";

    // The database file in the user's application data folder.
    static juce::File getDatabaseFile();

    // A storage over the database file for one operation; creates the folder, opens nothing. The
    // caller holds lock from before this call until the storage is gone.
    DbStorage db() const;

    // Start-up: closes the database's folder and files to other users (DbStorage::makePrivate),
    // creates or brings the tables in line with the schema, keeping every row, then loads the
    // settings table into settingsCache. Raises DbInitError when the file cannot be opened or
    // updated (not a database, locked by another program, a folder that is a symbolic link or
    // another user's, ...); the file's rows are then left as they were, never deleted or
    // overwritten, and settingsCache is unchanged.
    static void init();

    // The stored form of text (see SecretCipher); the empty text for the empty text. Refuses to
    // work with an empty key (a Db made after deleteInstance): the result is then empty, and the
    // refusal is logged once per instance.
    juce::String encrypt(const juce::String& text) const;
    // The text a stored form holds; the empty text for anything that cannot be read, and with an
    // empty key as for encrypt.
    juce::String decrypt(const juce::String& stored) const;

    // Takes the database key from the key store, or makes a new one and stores it. True when
    // encryptionKey holds a key the store also holds; false leaves the reason to the caller (start-up
    // offers to try again). Never raises, logs nothing, takes no lock.
    bool setEncryptionKey();
    bool setEncryptionKey(KeyStore& store);

    // Runs operation(DbStorage&) under lock and returns its result. A DbError or DbNotFoundError it
    // raises reaches the caller after the connection is closed and lock released.
    template <typename Operation>
    auto withStorage(Operation&& operation)
    {
        const juce::ScopedLock scopedLock(lock);
        auto storage = db();
        return operation(storage);
    }

    // Runs operation(DbStorage&) under lock for operations whose failures are only logged: any
    // exception is caught, lock is released, then its message alone is written to the log as one
    // line. Returns whether the operation went through. Never raises.
    template <typename Operation>
    bool withStorageLogged(Operation&& operation) noexcept
    {
        juce::String failure;
        try
        {
            withStorage(std::forward<Operation>(operation));
            return true;
        }
        catch (const std::exception& e)
        {
            failure = Utf8Text::fromCString(e.what());
        }
        catch (...)
        {
            failure = "unknown error";
        }
        logQuietly(failure);
        return false;
    }

    // ---- Settings rows ----

    // The text write: stores (key, value) with a REPLACE, encrypted when encrypt is set, then sets
    // the cache entry to the stored text. Raises DbError when the row is not written (also when a
    // value is to be encrypted but the database key is not set); row and cache then keep their
    // previous value. Takes lock for the whole write.
    void setSetting(const juce::String& key, const juce::String& value, bool encrypt = false);
    // The number write: the number's decimal text through the text write, never encrypted.
    void setSetting(const juce::String& key, long long number);

    // Runs operation(Db&) on the current instance, or returns fallback when there is none, without
    // creating one. An instance being deleted waits in its destructor until every run that found
    // it has returned, so a reader on another thread never touches a deleted Db. operation must
    // not call deleteInstance or getInstance.
    template <typename Operation, typename Result>
    static Result withLiveInstance(Operation&& operation, Result fallback)
    {
        const juce::ScopedReadLock gate(liveInstanceGate());
        if (auto* instance = getInstanceWithoutCreating())
            return operation(*instance);
        return fallback;
    }

    // ---- end of settings rows ----
    //==============================================================================================
    // Rows of downloads, queues and saved logins. Each operation takes lock itself. The download
    // writes run every row in one transaction, going on past a row that fails; the other
    // operations are one statement each. Texts are stored as UTF-8; the user name, password and
    // header text of a download and both texts of a login are stored encrypted.
    //
    // Never raise:       downloadToDb, queueToDb.
    // Log and go on:     setDownloads, replaceDownload, deleteDownload(s), setLogin. A failure is
    //                    logged as SQLite's message alone, after lock is released.
    // Give null:         getLogin, for a missing row and a failure alike; nothing is logged.
    // Raise DbError:     getDownloads, getQueues, insertQueue, insertQueueWithId, updateQueue,
    //                    deleteQueue, with SQLite's message and lock released.

    // The downloads row of info. Takes no lock (callers hold it); uses the database key.
    DbDownload downloadToDb(const DownloadInfo& info) const;

    // Writes every record, in list order, as a whole-row replace in one transaction, going on
    // past a record that fails; each failure is logged once. A record whose row already holds
    // exactly its values (written or read by this instance, and not deleted since) is not
    // written again: the file ends as if it had been. A record carrying a secret (user name,
    // password or a header) is refused and logged while no database key is set, so its stored
    // secrets are not overwritten with empty texts. True when every row holds its record.
    bool setDownloads(const std::vector<DownloadInfo>& downloads);

    // Writes one record as setDownloads does; true when its row was written.
    bool replaceDownload(const DownloadInfo& info);

    // Deletes the row of the download with this id; true when the statement ran (also when no
    // row had the id).
    bool deleteDownload(const juce::String& id);

    // Deletes the rows of every id in one transaction: all of them or, on a failure (logged),
    // none. True when the rows are gone (also for ids that had no row).
    bool deleteDownloads(const juce::StringArray& ids);

    // One record per row, in no defined order. A damaged row still loads: numbers out of range
    // are clamped, chunk counts are read like atoll, a chunk list longer than
    // DownloadInfo::maxChunkCount is cut there (logged), and secrets that do not decrypt read as
    // empty.
    std::vector<DownloadInfo> getDownloads();

    // The queues row of info, field for field. Touches no database.
    static DbQueue queueToDb(const QueueInfo& info);

    // One record per row, in no defined order.
    std::vector<QueueInfo> getQueues();

    // Adds a row from every field but info.id and returns the id the database gave it; an id
    // is never given out twice, even after its row was deleted.
    int insertQueue(const QueueInfo& info);

    // Adds a row under info.id itself (the main queue is inserted with id 1); raises when a row
    // with that id exists.
    void insertQueueWithId(const QueueInfo& info);

    // Writes every field but id over the row with info.id; no such row, no change.
    void updateQueue(const QueueInfo& info);

    // Deletes the row with this id. Callers never delete the main queue (id 1).
    void deleteQueue(int queueId);

    // Saves the login for domain (a key made by LoginInfo::domainOf), replacing any login saved
    // for it. Refused and logged while no database key is set, unless both texts are empty.
    void setLogin(const juce::String& domain, const juce::String& username, const juce::String& password);

    // The login saved for exactly this domain, or null.
    std::unique_ptr<LoginInfo> getLogin(const juce::String& domain);
    //==============================================================================================

    JUCE_DECLARE_SINGLETON(Db, false)

private:
    Db() = default;

    static juce::ReadWriteLock& liveInstanceGate();

    void loadUnderLock();
    juce::StringArray writeDownloadRows(const DownloadInfo* records, size_t count);
    // The downloads row of info with its secrets in plain text.
    static DbDownload plainDownloadRow(const DownloadInfo& info);
    // The values of a plain row in one text, to compare rows by.
    static std::string digestOf(const DbDownload& plainRow);
    // Remembers info as the record of row when saving it would write row back unchanged;
    // headerText is row's header text decrypted, info the record loaded from row.
    void rememberLoadedRow(const DbDownload& row, const juce::String& headerText, const DownloadInfo& info);
    // Notes that info's row now holds exactly info.
    void rememberStored(const DownloadInfo& info);

    // The record each download's row was written from (or read back into without loss); an id is
    // missing when that is not known. Lets a save skip the rows it would write unchanged by
    // comparing records, which costs far less than building their rows. Guarded by lock.
    std::unordered_map<juce::String, DownloadInfo> storedDownloads;
    bool hasUsableKey() const;
    static void logQuietly(const juce::String& message) noexcept;

    mutable std::atomic<bool> emptyKeyReported { false };

    JUCE_DECLARE_NON_COPYABLE(Db)
};
