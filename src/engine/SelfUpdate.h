#pragma once

#include "Download.h"
#include "UpdateInstaller.h"
#include "Updater.h"

#include <juce_core/juce_core.h>

#include <functional>

class TransferSettings;

// Fetches a new version's installer and hands it to the UpdateInstaller; the part of the
// self-update that needs no window. The download runs outside the manager: no queue, no limits
// but its own, no listener, and no saver, so it is never stored and never comes back at the next
// start as an ordinary download.
//
// The installer lands in the installer's private folder under the name the server gives it
// (Content-Disposition or address), in a file created for it alone: an existing file is never
// overwritten. Without a published SHA-256 every address on the way, redirects included, must be
// HTTPS (or loopback HTTP); with one, the checksum vouches for the file wherever it came from.
class SelfUpdate
{
public:
    enum class Outcome
    {
        opened,         // checked, opened, and the program asked to quit
        cancelled,      // the caller asked to stop; the partial file stays
        failed,         // the download failed (its reason is in the log) or could not start
        checksumFailed, // the file is not the published one; it was deleted
        openFailed      // the file could not be opened; the program keeps running
    };

    struct Environment
    {
        juce::File folder = UpdateInstaller::getDefaultFolder();
        UpdateInstaller::Opener opener;
        UpdateInstaller::QuitRequester quitRequester;
        TransferSettings* settings = nullptr; // none: the program's stored settings
        Download::Timing timing;
        int pollMilliseconds = 50;   // how often progress and the stop request are looked at
        int stopMilliseconds = 3000; // how long a cancel waits for the download's thread
    };

    // Asked between polls; true stops the download.
    using StopRequested = std::function<bool()>;
    // Receives the progress between 0 and 1, or -1 while the length is unknown.
    using ProgressCallback = std::function<void(double progress)>;

    SelfUpdate(const Updater::Info& info, Environment environment);

    // Runs the whole self-update on the calling thread and returns how it ended.
    Outcome run(const StopRequested& stopRequested, const ProgressCallback& progress);

    // The installer's file once the download has named it; empty before.
    juce::File getInstaller() const { return installer; }

    // The progress a record shows: -1 while its length is unknown (below 1), else done ÷ length.
    static double progressOf(const DownloadInfo& info);

private:
    const juce::String url;
    const juce::String sha256;
    const Environment environment;
    juce::File installer;
};
