#include "Db.h"

#include "Utf8Text.h"

#include "FileKeyStore.h"
#include "SecretCipher.h"

#include <algorithm>
#include <string>

JUCE_IMPLEMENT_SINGLETON(Db)

namespace
{
// The key as the store holds it: its bytes up to the first zero byte, read as UTF-8.
juce::String keyFromStoredData(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*>(data.getData());
    const auto* end = std::find(bytes, bytes + data.getSize(), '\0');
    return Utf8Text::fromBytes(bytes, static_cast<size_t>(end - bytes));
}
} // namespace

Db::~Db()
{
    // Readers that found this instance finish before it goes; later ones find none.
    const juce::ScopedWriteLock gate(liveInstanceGate());
    clearSingletonInstance();
}

juce::File Db::getDatabaseFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("kel")
        .getChildFile("kel.db");
}

DbStorage Db::db() const
{
    return DbStorage(getDatabaseFile());
}

void Db::init()
{
    auto* instance = getInstance();
    try
    {
        instance->loadUnderLock();
    }
    catch (const std::exception& e)
    {
        throw DbInitError(e.what(), getDatabaseFile());
    }
}

void Db::loadUnderLock()
{
    const juce::ScopedLock scopedLock(lock);
    storedDownloads.clear();
    const auto storage = db();
    storage.makePrivate();
    storage.syncSchema();
    // Every row is read before the cache changes, so a failed read leaves it as it was.
    const auto rows = storage.getAll<DbSetting>();
    for (const auto& row : rows)
        settingsCache.set(Utf8Text::fromBytes(row.key), Utf8Text::fromBytes(row.value));
}

juce::String Db::encrypt(const juce::String& text) const
{
    if (text.isEmpty() || ! hasUsableKey())
        return {};
    return SecretCipher::encrypt(text, encryptionKey);
}

juce::String Db::decrypt(const juce::String& stored) const
{
    if (stored.isEmpty() || ! hasUsableKey())
        return {};
    return SecretCipher::decrypt(stored, encryptionKey);
}

bool Db::hasUsableKey() const
{
    if (encryptionKey.isNotEmpty())
        return true;
    if (! emptyKeyReported.exchange(true))
        logQuietly("Refused to encrypt or decrypt a stored secret: the database key is not set");
    return false;
}

bool Db::setEncryptionKey()
{
    FileKeyStore store;
    return setEncryptionKey(store);
}

bool Db::setEncryptionKey(KeyStore& store)
{
    try
    {
        juce::MemoryBlock data;
        switch (store.find(keyStoreService, keyStoreAccount, data))
        {
            case KeyStore::FindResult::failed:
                return false;
            case KeyStore::FindResult::found:
                if (const auto storedKey = keyFromStoredData(data); storedKey.isNotEmpty())
                {
                    encryptionKey = storedKey;
                    return true;
                }
                break;
            case KeyStore::FindResult::notFound:
                break;
        }

        const auto newKey = SecretCipher::makeKey();
        if (newKey.isEmpty())
            return false;
        encryptionKey = newKey;

        const juce::MemoryBlock keyBytes(newKey.toRawUTF8(), newKey.getNumBytesAsUTF8());
        juce::MemoryBlock existing;
        switch (store.find(keyStoreService, keyStoreAccount, existing))
        {
            case KeyStore::FindResult::notFound: return store.add(keyStoreService, keyStoreAccount, keyBytes);
            case KeyStore::FindResult::found:    return store.replaceData(keyStoreService, keyStoreAccount, keyBytes);
            case KeyStore::FindResult::failed:   return false;
        }
        return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void Db::logQuietly(const juce::String& message) noexcept
{
    try
    {
        juce::Logger::writeToLog(message);
    }
    catch (...)
    {
        // Nowhere left to report to.
    }
}

// ---- Settings rows ----

void Db::setSetting(const juce::String& key, const juce::String& value, bool encrypt)
{
    withStorage([&](const DbStorage& storage) {
        const auto stored = encrypt ? this->encrypt(value) : value;
        // An empty cipher text for a non-empty value means the key is missing: storing it would
        // erase the secret, so the write is refused and the row keeps what it holds.
        if (encrypt && stored.isEmpty() && value.isNotEmpty())
            throw DbError("The database key is not set; the setting " + key.toStdString() + " was not stored");
        storage.replace(DbSetting { key.toStdString(), stored.toStdString() });
        settingsCache.set(key, stored);
    });
}

void Db::setSetting(const juce::String& key, long long number)
{
    setSetting(key, juce::String(std::to_string(number)), false);
}

juce::ReadWriteLock& Db::liveInstanceGate()
{
    static juce::ReadWriteLock gate;
    return gate;
}

// ---- end of settings rows ----
