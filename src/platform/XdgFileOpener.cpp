#include "XdgFileOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

XdgFileOpener::XdgFileOpener(juce::String programToStart) : program(std::move(programToStart))
{
}

bool XdgFileOpener::openFile(const juce::File& file)
{
    // A full path always begins with "/", so the opener never mistakes it for an option.
    if (!file.existsAsFile())
        return false;
    return launch(program, { file.getFullPathName() });
}

bool XdgFileOpener::revealFile(const juce::File& file)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    if (!folder.isDirectory())
        return false;
    return launch(program, { folder.getFullPathName() });
}

bool XdgFileOpener::openWebAddress(const juce::String& url)
{
    if (!isWebAddress(url))
    {
        juce::Logger::writeToLog("Refused to open a web address that is not https: " + url.quoted());
        return false;
    }
    if (launch(program, { url }))
        return true;
    juce::Logger::writeToLog("Unable to start " + program + " for " + url);
    return false;
}

bool XdgFileOpener::launch(const juce::String& programName, const juce::StringArray& arguments)
{
    std::vector<std::string> texts;
    texts.push_back(programName.toStdString());
    for (const auto& argument : arguments)
        texts.push_back(argument.toStdString());

    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // The program may outlive kel (a viewer, a browser, an installer): any descriptor it
    // inherited beyond the standard three would keep kel's sockets and files open, the browser
    // extension's port among them.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    pid_t child = 0;
    const bool started = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0
                      && posix_spawnp(&child, texts.front().c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return false;

    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}

FileOpener& FileOpener::system()
{
    static XdgFileOpener opener;
    return opener;
}
