#pragma once

#include "FileOpener.h"

// Opens and reveals files and opens web addresses through xdg-open. The program is started directly with its argument
// list (posix_spawnp, no shell), so no character of a file name is ever read as a command, and
// the file is handed to xdg-open, which picks the application for its type.
class XdgFileOpener : public FileOpener
{
public:
    // program: the opener to start; tests put a recording script in place of xdg-open.
    explicit XdgFileOpener(juce::String program = "xdg-open");

    bool openFile(const juce::File& file) override;
    bool revealFile(const juce::File& file) override;
    bool openWebAddress(const juce::String& url) override;

    // Starts program with the arguments and returns at once, handing it standard input, output
    // and error and no other descriptor; the child is reaped on a detached
    // thread so it never lingers as a zombie. False when it could not be started.
    static bool launch(const juce::String& program, const juce::StringArray& arguments);

private:
    const juce::String program;
};
