#pragma once

#include <juce_core/juce_core.h>

// Hands a file to the desktop: opens it with the application the user chose for its type, or
// shows it in the file manager; and opens web pages in the browser. A downloaded file is only ever opened this way, never run.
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

    // Opens an https address in the user's browser. Any other text (plain http, another scheme,
    // no host, blanks or control characters) is refused and logged: nothing else may reach the
    // desktop's opener under the name of a web page. False when refused or nothing could be
    // started.
    virtual bool openWebAddress(const juce::String& url) = 0;

    // Whether openWebAddress takes the text: "https://" (any letter case), a host,
    // and no blank or control character anywhere.
    static bool isWebAddress(const juce::String& url);

    // The desktop's own opener (xdg-open on Linux), shared by the whole program.
    static FileOpener& system();
};
