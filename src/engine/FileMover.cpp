#include "FileMover.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
juce::Result failure(const juce::String& what, int error)
{
    return juce::Result::fail(what + ": " + juce::String(std::strerror(error)));
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
}

juce::Result FileMover::move(const juce::File& source, const juce::File& target, StopTest shouldStop)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();
    if (!source.existsAsFile())
        return juce::Result::fail("No file at " + from);

    if (::renameat2(AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return juce::Result::ok();
    if (errno == EEXIST)
        return failure("Cannot move to " + to, EEXIST);

    // A file system without the no-replace rename: a hard link is refused for an existing name
    // just the same, and the source goes once the link is there.
    if (errno == EINVAL || errno == ENOSYS)
    {
        if (::link(from.toRawUTF8(), to.toRawUTF8()) == 0)
        {
            ::unlink(from.toRawUTF8());
            return juce::Result::ok();
        }
        if (errno == EEXIST)
            return failure("Cannot move to " + to, EEXIST);
    }

    if (errno == EXDEV || errno == EPERM || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
        return copyThenDelete(source, target, shouldStop);
    return failure("Cannot move " + from + " to " + to, errno);
}

juce::Result FileMover::copyThenDelete(const juce::File& source, const juce::File& target, StopTest shouldStop)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();

    const int input = ::open(from.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return failure("Cannot read " + from, errno);
    const int output = ::open(to.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (output < 0)
    {
        const int error = errno;
        ::close(input);
        return failure("Cannot create " + to, error);
    }

    std::vector<char> buffer(1 << 20);
    bool copied = true;
    int error = 0;
    while (true)
    {
        if (shouldStop != nullptr && shouldStop())
        {
            copied = false;
            error = ECANCELED;
            break;
        }
        const auto got = ::read(input, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;
        if (got < 0 || !writeAll(output, buffer.data(), got))
        {
            copied = false;
            error = errno;
            break;
        }
    }
    if (copied && ::fsync(output) != 0)
    {
        copied = false;
        error = errno;
    }
    ::close(input);
    if (::close(output) != 0 && copied)
    {
        copied = false;
        error = errno;
    }

    if (!copied)
    {
        ::unlink(to.toRawUTF8());
        return failure("Cannot copy " + from + " to " + to, error);
    }
    ::unlink(from.toRawUTF8());
    return juce::Result::ok();
}
