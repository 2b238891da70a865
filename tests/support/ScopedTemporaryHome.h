#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

// Points HOME at a fresh, empty folder for the lifetime of the object, so that everything found
// through the home folder (the database, the key store) stays inside the test; restores HOME and
// deletes the folder afterwards.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome() : folder(makeUniqueFolder())
    {
        if (const char* home = std::getenv("HOME"))
            previousHome = home;
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (previousHome)
            ::setenv("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        folder.deleteRecursively();
    }

    ScopedTemporaryHome(const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator=(const ScopedTemporaryHome&) = delete;

    const juce::File& getFolder() const { return folder; }

private:
    // mkdtemp creates the folder atomically, so test processes running side by side never share
    // (and delete) one another's home.
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("kel-test-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary home folder");
        return juce::File(pattern);
    }

    juce::File folder;
    std::optional<std::string> previousHome;
};
