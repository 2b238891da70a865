#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Turns links into file names and folders into their stored text, and back.
//
// Folders are stored below the user's home folder as a relative text ending in "/"
// ("Downloads/"), or as an absolute path ending in "/" when they lie elsewhere; a text that
// begins with "~" or "/" is absolute. Every function here is stateless and safe to call from
// any thread.
class Filenames
{
public:
    // The prefixes that a link must begin with, letter case aside.
    static constexpr std::array<const char*, 3> validProtocols { "http://", "ftp://", "https://" };

    // True when text begins with one of validProtocols, has something after it and holds no blank.
    static bool isProbablyAWebsiteURL(juce::String text);

    // Replaces every byte of text's UTF-8 form other than ASCII letters, digits, "_" and "." by a
    // blank, then folds each run of blanks into one. Nothing is trimmed.
    static juce::String makeFilenameFromString(juce::String text);

    // A file name for a link: the last segment of its path (else its sub-path, else its host),
    // unescaped and cleaned, with an extension from the segment, from the content type, or ".htm".
    // Never empty.
    static juce::String getFilenameFromUrl(juce::URL url, juce::String contentType);

    // A file directly in folder (a stored folder text or an absolute path) that nothing occupies
    // yet: fileName itself, else fileName with "_1", "_2", ... before its extension.
    //
    // fileName may come from a server or a browser, so it is first cut down to one plain name:
    // control characters are dropped, anything up to the last "/" or "\" and a leading "~" are
    // removed, "", "." and ".." become "download", and the name is shortened to 255 bytes,
    // keeping its extension. Every file that this returns lies directly in the given folder.
    //
    // A symbolic link counts as occupying its name even when its target is missing. Nothing is
    // created or reserved: the answer holds only at the moment of the test.
    static juce::File getUniqueFilename(juce::String fileName, juce::String folder);

    // The folder that a stored folder text names: "~..." and "/..." are absolute, anything else
    // (the empty text included) lies below the home folder.
    static juce::File getAbsolutePath(juce::String folder);

    // Whether downloads can go into the folder a folder text names: it may not exist yet (a
    // download creates it), but what does exist on its path must be a folder, as a file there
    // would make every download fail to write.
    static bool canHoldDownloads(const juce::String& folderText);

    // The stored text of a folder path: relative to the home folder when it lies below it,
    // absolute otherwise, ending in "/". The home folder itself, given with a trailing "/", and
    // the empty text are stored as the empty text.
    static juce::String getRelativeHomePath(juce::String path);
};
