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

// Makes the folder's entries (a name added or removed) durable.
void syncFolder(const juce::File& folder)
{
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void syncFoldersOf(const juce::File& source, const juce::File& target)
{
    syncFolder(target.getParentDirectory());
    if (source.getParentDirectory() != target.getParentDirectory())
        syncFolder(source.getParentDirectory());
}

// Gives the file at from the name to, never replacing a file there. Returns 0 or the error.
// On a file system without the no-replace rename a hard link is made instead (refused for an
// existing name just the same); linked then says that from still names the file too.
int placeWithoutReplacing(const juce::String& from, const juce::String& to, bool& linked)
{
    linked = false;
    if (::renameat2(AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.toRawUTF8(), to.toRawUTF8()) != 0)
        return errno;
    linked = true;
    return 0;
}
}

juce::Result FileMover::move(const juce::File& source, const juce::File& target, StopTest shouldStop)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();
    if (!source.existsAsFile())
        return juce::Result::fail("No file at " + from);

    bool linked = false;
    const int error = placeWithoutReplacing(from, to, linked);
    if (error == 0 && linked)
        return deleteSourceOrUndo(source, target);
    if (error == 0)
    {
        syncFoldersOf(source, target);
        return juce::Result::ok();
    }
    if (error == EEXIST)
        return failure("Cannot move to " + to, EEXIST);

    // Another file system, or a folder that refuses the rename: a copy may still get there.
    if (error == EXDEV || error == EPERM || error == EINVAL || error == ENOSYS || error == ENOTSUP)
        return copyThenDelete(source, target, shouldStop);
    return failure("Cannot move " + from + " to " + to, error);
}

juce::File FileMover::temporaryFileFor(const juce::File& target)
{
    return target.getSiblingFile("." + target.getFileName() + ".kel-move");
}

juce::File FileMover::settleInterruptedMove(const juce::File& source, const juce::File& target)
{
    const auto temporary = temporaryFileFor(target);
    // The target's name is given only to a whole copy. A file of another size there, with the
    // source still in place, was never this move's: the move did not get that far.
    const bool sourceLeft = source.existsAsFile();
    if (source != target && target.existsAsFile() && (!sourceLeft || source.getSize() == target.getSize()))
    {
        if (sourceLeft)
            source.deleteFile();
        syncFoldersOf(source, target);
        return target;
    }
    if (temporary.existsAsFile())
    {
        temporary.deleteFile();
        syncFolder(temporary.getParentDirectory());
    }
    return source;
}

juce::Result FileMover::copyThenDelete(const juce::File& source, const juce::File& target, StopTest shouldStop)
{
    const auto temporary = temporaryFileFor(target);
    // A leftover of a copy that was cut short goes first: the name belongs to this move.
    ::unlink(temporary.getFullPathName().toRawUTF8());
    if (const auto copied = copyInto(source, temporary, shouldStop); copied.failed())
    {
        ::unlink(temporary.getFullPathName().toRawUTF8());
        return copied;
    }

    bool linked = false;
    if (const int error = placeWithoutReplacing(temporary.getFullPathName(), target.getFullPathName(), linked);
        error != 0)
    {
        ::unlink(temporary.getFullPathName().toRawUTF8());
        return failure("Cannot move to " + target.getFullPathName(), error);
    }
    if (linked)
        ::unlink(temporary.getFullPathName().toRawUTF8());
    return deleteSourceOrUndo(source, target);
}

juce::Result FileMover::copyInto(const juce::File& source, const juce::File& temporary, StopTest shouldStop)
{
    const auto from = source.getFullPathName();
    const auto to = temporary.getFullPathName();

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
        return failure("Cannot copy " + from + " to " + to, error);
    return juce::Result::ok();
}

juce::Result FileMover::deleteSourceOrUndo(const juce::File& source, const juce::File& target)
{
    // The target is durable before the source goes, so no moment leaves the file nowhere.
    syncFolder(target.getParentDirectory());
    if (::unlink(source.getFullPathName().toRawUTF8()) != 0)
    {
        // Two copies are not a move: the new one goes and the user hears why.
        const int error = errno;
        ::unlink(target.getFullPathName().toRawUTF8());
        syncFolder(target.getParentDirectory());
        return failure("Cannot remove " + source.getFullPathName(), error);
    }
    syncFoldersOf(source, target);
    return juce::Result::ok();
}
