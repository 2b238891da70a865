#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Points HOME at a fresh, empty folder for the lifetime of the object, so that everything found
// through the home folder (the database, the key store) stays inside the test; restores HOME and
// deletes the folder afterwards.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome() : folder(createUniqueFolder())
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
    // mkdtemp picks and creates the name in one step: test processes run in parallel, and two of
    // them choosing the same free name before either created it would share one home.
    static juce::File createUniqueFolder()
    {
        const auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                 .getChildFile("kel-test-home-XXXXXX")
                                 .getFullPathName()
                                 .toStdString();
        std::vector<char> path(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (::mkdtemp(path.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary home folder");
        return juce::File(juce::String::fromUTF8(path.data()));
    }

    juce::File folder;
    std::optional<std::string> previousHome;
};
