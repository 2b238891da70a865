#pragma once

#include "DbError.h"
#include "DbInitError.h"
#include "DbNotFoundError.h"
#include "DbStorage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <utility>

class KeyStore;

// The process's one way into the database file (~/.config/kel/kel.db on Linux): the database lock,
// the in-memory copy of the settings table and the key of the stored secrets.
//
// What raises and what does not:
// - init raises DbInitError; nothing else here raises on a database failure by itself.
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

    // Start-up: creates or brings the tables in line with the schema, keeping every row, then loads
    // the settings table into settingsCache. Raises DbInitError when the file cannot be opened or
    // updated (not a database, locked by another program, ...); the file is then left as it was,
    // never deleted or overwritten, and settingsCache is unchanged.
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
            failure = juce::String::fromUTF8(e.what());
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

    JUCE_DECLARE_SINGLETON(Db, false)

private:
    Db() = default;

    static juce::ReadWriteLock& liveInstanceGate();

    void loadUnderLock();
    bool hasUsableKey() const;
    static void logQuietly(const juce::String& message) noexcept;

    mutable std::atomic<bool> emptyKeyReported { false };

    JUCE_DECLARE_NON_COPYABLE(Db)
};
