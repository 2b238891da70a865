#pragma once

#include <string>

// Counts, through inotify, how often the files in one folder are opened and written to: a
// database's opens and writes, seen from outside the program that makes them.
class FileAccessCounter
{
public:
    explicit FileAccessCounter(const std::string& folder);
    ~FileAccessCounter();

    bool isWatching() const { return watch >= 0; }
    // Counts the events of seconds; a file name filter of "" counts every file.
    void count(double seconds, const std::string& fileName);

    int getOpens() const { return opens; }
    int getWritesClosed() const { return writesClosed; }
    int getModifications() const { return modifications; }

private:
    int descriptor = -1;
    int watch = -1;
    int opens = 0;
    int writesClosed = 0;
    int modifications = 0;
};
