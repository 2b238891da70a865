#include "SelfUpdate.h"

#include "Api.h"

#include "KelLogger.h"

namespace
{
void log(const juce::String& text)
{
    juce::Logger::writeToLog(text);
}
}

SelfUpdate::SelfUpdate(const Updater::Info& info, Environment selfUpdateEnvironment)
    : url(info.url), sha256(info.sha256), environment(std::move(selfUpdateEnvironment))
{
}

double SelfUpdate::progressOf(const DownloadInfo& info)
{
    if (info.length < 1)
        return -1.0;
    return juce::jlimit(0.0, 1.0, static_cast<double>(info.getBytesDone()) / static_cast<double>(info.length));
}

SelfUpdate::Outcome SelfUpdate::run(const StopRequested& stopRequested, const ProgressCallback& progress)
{
    log("Downloading latest version from " + KelLogger::redactUrl(url));

    // Without a checksum, where the file comes from is all that vouches for it.
    if (url.isEmpty() || (sha256.isEmpty() && !Api::isSecureAddress(url)))
    {
        log("Refusing to download the update from an address that is not secure");
        log("Failed to download update");
        return Outcome::failed;
    }

    const UpdateInstaller finisher(environment.folder, environment.opener, environment.quitRequester);
    if (!finisher.preparePrivateFolder())
    {
        log("Unable to prepare the private folder for updates: " + environment.folder.getFullPathName());
        log("Failed to download update");
        return Outcome::failed;
    }

    // A folder as destination: the probe names the file and creates it exclusively in it.
    const DownloadInfo record(url, environment.folder.getFullPathName(), 0);
    Download::Environment downloadEnvironment;
    downloadEnvironment.saver = nullptr; // never stored: it is no download of the user's
    downloadEnvironment.settings = environment.settings;
    downloadEnvironment.timing = environment.timing;
    downloadEnvironment.secureAddressesOnly = sha256.isEmpty();

    bool cancelled = false;
    bool finished = false;
    {
        Download download(record, downloadEnvironment);
        download.startThread();
        while (!download.waitForThreadToExit(environment.pollMilliseconds))
        {
            if (stopRequested && stopRequested())
            {
                cancelled = true;
                download.stopThread(environment.stopMilliseconds);
                break;
            }
            if (progress)
                progress(progressOf(download.getInfo()));
        }

        const auto ended = download.getInfo();
        if (juce::File(ended.destination) != environment.folder)
            installer = juce::File(ended.destination);
        finished = !cancelled && download.isFinished();
        if (finished && progress)
            progress(progressOf(ended));
        // Leaving the scope closes the file and releases its name before anyone opens it.
    }

    if (cancelled)
    {
        log("Update cancelled");
        return Outcome::cancelled;
    }
    if (!finished || installer == juce::File())
    {
        log("Failed to download update");
        return Outcome::failed;
    }

    switch (finisher.finish(installer, sha256))
    {
        case UpdateInstaller::Outcome::opened: return Outcome::opened;
        case UpdateInstaller::Outcome::checksumFailed: return Outcome::checksumFailed;
        case UpdateInstaller::Outcome::openFailed: return Outcome::openFailed;
    }
    return Outcome::failed;
}
