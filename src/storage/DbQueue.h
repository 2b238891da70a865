#pragma once

#include <string>

// One row of the queues table; id is given by the database when the row is inserted.
struct DbQueue
{
    int id = 0;
    std::string name;
    bool paused = false;
    int maxDownloadRate = 0;
    std::string schedule;
    bool overrideDownloadLocation = false;
    std::string downloadLocation;
};
