#pragma once

#include <string>

// One row of the downloads table. Texts are UTF-8; username, password and headers hold the stored
// (encrypted) form of their values.
struct DbDownload
{
    std::string id;
    std::string source;
    std::string original;
    std::string destination;
    std::string referer;
    std::string username;
    std::string password;
    std::string headers;
    int queueId = 0;
    int downloadOrder = 0;
    long long length = 0;
    long long chunkSize = 0;
    std::string chunks;
    bool paused = false;
    bool canResume = false;
    int error = 0;
    bool needsInfo = false;
    int httpErrorCode = 0;
    int maxDownloadRate = 0;
    std::string schedule;
    std::string validator;
    std::string suggestedName;
    int failureCause = 0;
    std::string moveTarget;
};
