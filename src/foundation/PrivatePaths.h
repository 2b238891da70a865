#pragma once

#include <juce_core/juce_core.h>

// Keeps the program's own folders and files closed to other users of the machine. A folder or
// file left open by an earlier version, or by a hand-made copy, is narrowed again; one that is
// not plainly ours (a symbolic link, or another user's) is refused rather than followed, since
// whoever controls it would control what is stored through it.
class PrivatePaths
{
public:
    static constexpr int privateFolderMode = 0700;
    static constexpr int privateFileMode = 0600;

    // Creates folder with privateFolderMode when it is missing (its parent must exist), else
    // makes sure it is a real folder owned by this user and narrows it to privateFolderMode.
    // The failure names the folder and the reason.
    static juce::Result makePrivateFolder(const juce::File& folder);

    // Narrows an existing regular file owned by this user to privateFileMode; a missing file is
    // fine and stays missing. Anything else at that name fails with the reason. Call it only
    // for a file in a private folder: the file is not opened, so nothing of a lock that this
    // process holds on it is lost.
    static juce::Result makePrivateFile(const juce::File& file);

    PrivatePaths() = delete;
};
