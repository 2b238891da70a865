#include "FileKeyStore.h"

#include "Utf8Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t privateFolderMode = 0700;
constexpr mode_t groupAndOtherBits = 0077;

bool writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, bytes, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes a rename in the folder survive a power loss; a failure here changes nothing that a
// caller could act upon, so it is not reported.
void syncFolder(const juce::File& folder)
{
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

FileKeyStore::FileKeyStore() : FileKeyStore(getDefaultFile()) {}

FileKeyStore::FileKeyStore(juce::File storeFile) : file(std::move(storeFile)) {}

juce::File FileKeyStore::getDefaultFile()
{
    return juce::File("~/.local/share/kel").getChildFile("keychain");
}

KeyStore::FindResult FileKeyStore::find(const juce::String& service, const juce::String& account,
                                        juce::MemoryBlock& data)
{
    try
    {
        std::vector<Item> items;
        switch (load(items))
        {
            case LoadResult::missing: return FindResult::notFound;
            case LoadResult::failed:  return FindResult::failed;
            case LoadResult::loaded:  break;
        }
        const auto* item = findItem(items, service, account);
        if (item == nullptr)
            return FindResult::notFound;
        data = juce::MemoryBlock(item->data);
        return FindResult::found;
    }
    catch (const std::exception&)
    {
        return FindResult::failed;
    }
}

bool FileKeyStore::add(const juce::String& service, const juce::String& account,
                       const juce::MemoryBlock& data)
{
    try
    {
        std::vector<Item> items;
        if (load(items) == LoadResult::failed || findItem(items, service, account) != nullptr)
            return false;
        items.push_back({ service, account, data });
        return save(items);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool FileKeyStore::replaceData(const juce::String& service, const juce::String& account,
                               const juce::MemoryBlock& data)
{
    try
    {
        std::vector<Item> items;
        if (load(items) != LoadResult::loaded)
            return false;
        auto* item = findItem(items, service, account);
        if (item == nullptr)
            return false;
        item->data = juce::MemoryBlock(data);
        return save(items);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

FileKeyStore::LoadResult FileKeyStore::load(std::vector<Item>& items) const
{
    if (! file.exists())
        return LoadResult::missing;

    if (file.isDirectory())
        return LoadResult::failed;
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return LoadResult::failed;

    // The file may have been damaged or edited: its bytes are not trusted to be UTF-8.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock(bytes);
    juce::var document;
    if (juce::JSON::parse(Utf8Text::fromBytes(static_cast<const char*>(bytes.getData()), bytes.getSize()), document).failed())
        return LoadResult::failed;

    const auto* entries = document.getProperty("items", {}).getArray();
    if (entries == nullptr)
        return LoadResult::failed;

    for (const auto& entry : *entries)
    {
        const auto service = entry.getProperty("service", {});
        const auto account = entry.getProperty("account", {});
        const auto data = entry.getProperty("data", {});
        if (! service.isString() || ! account.isString() || ! data.isString())
            return LoadResult::failed;

        juce::MemoryOutputStream decoded;
        if (! juce::Base64::convertFromBase64(decoded, data.toString()))
            return LoadResult::failed;
        items.push_back({ service.toString(), account.toString(), decoded.getMemoryBlock() });
    }
    return LoadResult::loaded;
}

bool FileKeyStore::save(const std::vector<Item>& items) const
{
    juce::Array<juce::var> entries;
    for (const auto& item : items)
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty("service", item.service);
        entry->setProperty("account", item.account);
        entry->setProperty("data", juce::Base64::toBase64(item.data.getData(), item.data.getSize()));
        entries.add(juce::var(entry.release()));
    }

    auto document = std::make_unique<juce::DynamicObject>();
    document->setProperty("version", 1);
    document->setProperty("items", entries);
    return makePrivateFolder() && writeAtomically(juce::JSON::toString(juce::var(document.release())));
}

bool FileKeyStore::makePrivateFolder() const
{
    const auto folder = file.getParentDirectory();
    if (! folder.getParentDirectory().createDirectory())
        return false;

    const auto folderPath = folder.getFullPathName();
    const char* path = folderPath.toRawUTF8();
    if (::mkdir(path, privateFolderMode) != 0 && errno != EEXIST)
        return false;

    // A folder left open to others by an earlier version is closed to them again.
    struct stat info {};
    if (::lstat(path, &info) != 0 || ! S_ISDIR(info.st_mode))
        return false;
    return (info.st_mode & groupAndOtherBits) == 0 || ::chmod(path, privateFolderMode) == 0;
}

bool FileKeyStore::writeAtomically(const juce::String& text) const
{
    const auto folder = file.getParentDirectory();
    // mkostemp creates the file with mode 0600, so the secret is never readable by others.
    auto pattern = folder.getChildFile("." + file.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;

    const bool written = writeAll(fd, text.toRawUTF8(), text.getNumBytesAsUTF8()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (! written || ! closed
        || ::rename(pattern.c_str(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink(pattern.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

FileKeyStore::Item* FileKeyStore::findItem(std::vector<Item>& items, const juce::String& service,
                                           const juce::String& account)
{
    for (auto& item : items)
        if (item.service == service && item.account == account)
            return &item;
    return nullptr;
}
