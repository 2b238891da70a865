#include "PrivatePaths.h"

#include "Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::Result failure(const juce::File& path, const juce::String& reason)
{
    return juce::Result::fail(path.getFullPathName().quoted() + " " + reason);
}

juce::String systemReason(int error)
{
    return Utf8Text::fromCString(std::strerror(error));
}

// Why something at path is not what a private folder or file must be, judged without following
// a symbolic link; empty when it is a file of the expected kind owned by this user.
juce::String whyNotOurs(const struct stat& status, bool wantFolder)
{
    if (S_ISLNK(status.st_mode))
        return "is a symbolic link";
    if (wantFolder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        return wantFolder ? "is not a folder" : "is not a plain file";
    if (status.st_uid != ::geteuid())
        return "belongs to another user";
    return {};
}
} // namespace

juce::Result PrivatePaths::makePrivateFolder(const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    const char* raw = path.toRawUTF8();
    if (::mkdir(raw, privateFolderMode) != 0 && errno != EEXIST)
        return failure(folder, "cannot be created: " + systemReason(errno));

    // Opened without following a link, so the checks and the narrowing apply to the very folder
    // that was looked at.
    const int fd = ::open(raw, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        const int openError = errno;
        struct stat status {};
        if (::lstat(raw, &status) == 0 && whyNotOurs(status, true).isNotEmpty())
            return failure(folder, whyNotOurs(status, true));
        return failure(folder, "cannot be opened: " + systemReason(openError));
    }

    struct stat status {};
    auto reason = ::fstat(fd, &status) == 0 ? whyNotOurs(status, true) : "cannot be read: " + systemReason(errno);
    if (reason.isEmpty() && (status.st_mode & 07777) != privateFolderMode && ::fchmod(fd, privateFolderMode) != 0)
        reason = "cannot be closed to other users: " + systemReason(errno);
    ::close(fd);
    return reason.isEmpty() ? juce::Result::ok() : failure(folder, reason);
}

juce::Result PrivatePaths::makePrivateFile(const juce::File& file)
{
    const auto path = file.getFullPathName();
    const char* raw = path.toRawUTF8();
    struct stat status {};
    if (::lstat(raw, &status) != 0)
        return errno == ENOENT ? juce::Result::ok() : failure(file, "cannot be read: " + systemReason(errno));

    if (const auto reason = whyNotOurs(status, false); reason.isNotEmpty())
        return failure(file, reason);
    if ((status.st_mode & 07777) != privateFileMode && ::chmod(raw, privateFileMode) != 0)
        return failure(file, "cannot be closed to other users: " + systemReason(errno));
    return juce::Result::ok();
}
