#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// What happens to a downloaded installer: it lands in a private folder of the program's own, in
// a file created for it alone, is checked against the feed's SHA-256 when the feed gives one, is
// opened with the system's default application, and then the program quits through its normal
// shut-down, so running downloads are saved. Fetching the file is the caller's part.
class UpdateInstaller
{
public:
    // Opens the file with the system's default application; false when that could not be done.
    using Opener = std::function<bool(const juce::File& file)>;
    // Asks the program to quit through its normal shut-down (exit status 0). Not expected to
    // return only once the program ended: it may merely post the request.
    using QuitRequester = std::function<void()>;

    enum class Outcome
    {
        opened,          // the installer was opened and the quit requested
        checksumFailed,  // the file is not the published one (or unreadable); it was deleted
        openFailed       // the file is fine but could not be opened; the program keeps running
    };

    UpdateInstaller(juce::File privateFolder, Opener opener, QuitRequester quitRequester);

    // "updates" in the program's own data folder (~/.config/kel/updates on Linux).
    static juce::File getDefaultFolder();

    // Creates the folder with mode 0700 (and its parent, the program's data folder, likewise)
    // when missing, and narrows an existing one to 0700. Refuses, returning false, a folder that
    // is a symbolic link, not a folder, or owned by another user.
    bool preparePrivateFolder() const;

    // A new empty file, mode 0600, in the prepared folder, created exclusively: suggestedName
    // (a name from the server, cut down to a plain name) or, when that is taken, the same with
    // "_1", "_2" ... before the extension. An existing file or link is never opened, followed or
    // overwritten. An invalid File when the folder is not usable or no name could be created.
    juce::File createInstallerFile(const juce::String& suggestedName) const;

    // Whether the file's SHA-256 is expectedSha256 (64 hex digits, either case). An unreadable
    // file or a malformed expectation never matches.
    static bool matchesSha256(const juce::File& file, const juce::String& expectedSha256);

    // The end of a finished download: logs "Finished download!", checks the file when
    // expectedSha256 is not empty (a mismatch deletes it), opens it, and when it opened, asks the
    // program to quit.
    Outcome finish(const juce::File& installer, const juce::String& expectedSha256) const;

    const juce::File& getFolder() const { return folder; }

private:
    const juce::File folder;
    const Opener opener;
    const QuitRequester quitRequester;
};
