#include "DestinationFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h> // sync_file_range (a GNU extension; g++ enables it)
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t newFileMode = 0644;
}

DestinationFile::~DestinationFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool DestinationFile::createNew(const juce::File& file)
{
    const int created = ::open(file.getFullPathName().toRawUTF8(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
    if (created < 0)
        return false;
    ::close(created);
    return true;
}

bool DestinationFile::isRegularFile(const juce::File& file)
{
    struct stat status {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG(status.st_mode);
}

bool DestinationFile::open(const juce::File& file, bool truncateFile)
{
    close();
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncateFile ? O_TRUNC : 0);
    descriptor = ::open(file.getFullPathName().toRawUTF8(), flags, newFileMode);
    return descriptor >= 0 || fail();
}

bool DestinationFile::writeAt(juce::int64 offset, const void* data, size_t size)
{
    if (descriptor < 0)
        return false;

    auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const auto written = ::pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return fail();
        }
        if (written == 0)
        {
            errno = ENOSPC;
            return fail();
        }
        bytes += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

bool DestinationFile::sync()
{
    if (descriptor < 0)
        return false;
    return ::fdatasync(descriptor) == 0 || fail();
}

bool DestinationFile::startWriteBack()
{
    if (descriptor < 0)
        return false;
    return ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || fail();
}

bool DestinationFile::truncate(juce::int64 size)
{
    if (descriptor < 0)
        return false;
    return ::ftruncate(descriptor, static_cast<off_t>(size)) == 0 || fail();
}

juce::int64 DestinationFile::getSize() const
{
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        return -1;
    return static_cast<juce::int64>(status.st_size);
}

bool DestinationFile::close()
{
    if (descriptor < 0)
        return true;

    bool ok = ::fdatasync(descriptor) == 0 || fail();
    // The descriptor is gone after close whatever it answers; retrying could close another one.
    if (::close(descriptor) != 0)
        ok = fail();
    descriptor = -1;
    return ok;
}

juce::String DestinationFile::getLastError() const
{
    const std::lock_guard<std::mutex> guard(errorLock);
    return lastError;
}

bool DestinationFile::fail()
{
    const juce::String error(std::strerror(errno));
    const std::lock_guard<std::mutex> guard(errorLock);
    lastError = error;
    return false;
}
