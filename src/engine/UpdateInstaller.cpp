#include "UpdateInstaller.h"

#include "Filenames.h"
#include "PrivatePaths.h"
#include "Updater.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t privateFileMode = PrivatePaths::privateFileMode;
// Names tried before giving up when other processes keep taking the next free name first.
constexpr int maxCreateAttempts = 100;
} // namespace

UpdateInstaller::UpdateInstaller(juce::File privateFolder, Opener openFile, QuitRequester requestQuit)
    : folder(std::move(privateFolder)), opener(std::move(openFile)), quitRequester(std::move(requestQuit))
{
}

juce::File UpdateInstaller::getDefaultFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("kel")
        .getChildFile("updates");
}

bool UpdateInstaller::preparePrivateFolder() const
{
    const auto programFolder = folder.getParentDirectory();
    return programFolder.getParentDirectory().createDirectory()
        && PrivatePaths::makePrivateFolder(programFolder).wasOk()
        && PrivatePaths::makePrivateFolder(folder).wasOk();
}

juce::File UpdateInstaller::createInstallerFile(const juce::String& suggestedName) const
{
    if (!preparePrivateFolder())
        return {};

    for (int attempt = 0; attempt < maxCreateAttempts; ++attempt)
    {
        const auto candidate = Filenames::getUniqueFilename(suggestedName, folder.getFullPathName());
        // O_EXCL refuses any existing name, a symbolic link included, even one planted between
        // the choice of the name and this call.
        const int fd = ::open(candidate.getFullPathName().toRawUTF8(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
        if (fd >= 0)
        {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool UpdateInstaller::matchesSha256(const juce::File& file, const juce::String& expectedSha256)
{
    if (!Updater::isSha256Text(expectedSha256))
        return false;
    // Opened here rather than by juce::SHA256's file constructor, which hashes an unreadable file
    // as all zero bytes.
    juce::FileInputStream input(file);
    if (!input.openedOk() || file.isDirectory())
        return false;
    return juce::SHA256(input).toHexString() == expectedSha256.toLowerCase();
}

UpdateInstaller::Outcome UpdateInstaller::finish(const juce::File& installer, const juce::String& expectedSha256) const
{
    juce::Logger::writeToLog("Finished download!");

    if (expectedSha256.isNotEmpty() && !matchesSha256(installer, expectedSha256))
    {
        installer.deleteFile();
        juce::Logger::writeToLog("The downloaded update does not match its published SHA-256 and was deleted: "
                                 + installer.getFullPathName());
        return Outcome::checksumFailed;
    }

    if (!opener || !opener(installer))
    {
        juce::Logger::writeToLog("Unable to open the downloaded update: " + installer.getFullPathName());
        return Outcome::openFailed;
    }

    if (quitRequester)
        quitRequester();
    return Outcome::opened;
}
