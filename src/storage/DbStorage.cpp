#include "DbStorage.h"

#include "DbError.h"
#include "SqlSchemaSync.h"

#include "PrivatePaths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t privateFolderMode = PrivatePaths::privateFolderMode;
constexpr mode_t privateFileMode = PrivatePaths::privateFileMode;

// The files SQLite keeps beside the database while it writes; they hold rows too.
constexpr const char* companionSuffixes[] = { "-journal", "-wal", "-shm" };

void throwIfFailed(const juce::Result& result)
{
    if (result.failed())
        throw DbError(result.getErrorMessage().toStdString());
}
} // namespace

DbStorage::DbStorage(juce::File databaseFile) : file(std::move(databaseFile))
{
    const auto folder = file.getParentDirectory();
    if (folder.getParentDirectory().createDirectory())
        ::mkdir(folder.getFullPathName().toRawUTF8(), privateFolderMode);
}

void DbStorage::makePrivate() const
{
    throwIfFailed(PrivatePaths::makePrivateFolder(file.getParentDirectory()));
    throwIfFailed(PrivatePaths::makePrivateFile(file));
    for (const auto* suffix : companionSuffixes)
        throwIfFailed(PrivatePaths::makePrivateFile(file.getSiblingFile(file.getFileName() + suffix)));
}

SqliteConnection DbStorage::open() const
{
    const auto path = file.getFullPathName().toStdString();
    // SQLite would create a missing file with the umask's mode; the database holds the user's
    // history and secrets, so it is made private to the user first. O_EXCL leaves an existing file
    // alone: even opening and closing it would drop the locks other connections of this process
    // hold on it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFileMode);
    if (fd >= 0)
        ::close(fd);
    return SqliteConnection(path);
}

void DbStorage::syncSchema() const
{
    auto connection = open();
    SqlSchemaSync::run(connection, DbSchema::allTables());
}
