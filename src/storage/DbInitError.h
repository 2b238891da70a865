#pragma once

#include "DbError.h"
#include "Utf8Text.h"

#include <juce_core/juce_core.h>

// Raised by Db::init when the database file cannot be opened or brought up to date (a file that is
// not a database, a file locked by another program, a folder that cannot be written). what() is
// SQLite's message alone; the file is left exactly as it was found, and start-up shows describe().
class DbInitError : public DbError
{
public:
    DbInitError(const std::string& message, juce::File databaseFile)
        : DbError(message), file(std::move(databaseFile))
    {
    }

    const juce::File& getFile() const { return file; }

    // One sentence naming the file and the reason, for an alert at start-up.
    juce::String describe() const
    {
        return "The database " + file.getFullPathName().quoted() + " cannot be opened: "
               + Utf8Text::fromCString(what());
    }

private:
    juce::File file;
};
