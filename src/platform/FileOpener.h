#pragma once

#include <juce_core/juce_core.h>

// Hands a file to the desktop: opens it with the application the user chose for its type, or
// shows it in the file manager. A downloaded file is only ever opened this way, never run.
class FileOpener
{
public:
    virtual ~FileOpener() = default;

    // Opens an existing file with its default application; false when the file does not exist
    // or the opener could not be started.
    virtual bool openFile(const juce::File& file) = 0;

    // Shows the folder that holds the file (the file itself when it is a folder); false when
    // nothing could be shown.
    virtual bool revealFile(const juce::File& file) = 0;

    // The desktop's own opener (xdg-open on Linux), shared by the whole program.
    static FileOpener& system();
};
