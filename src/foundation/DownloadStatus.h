#pragma once

#include "DownloadInfo.h"

// A snapshot of one download as the views and the manager's listeners receive it.
class DownloadStatus
{
public:
    enum Status
    {
        paused = 0,
        waiting = 1,
        downloading = 2,
        finished = 3,
        failed = 4,
        scheduled = 5,
        queuePaused = 6,
        queueScheduled = 7
    };

    // The translation key that names a status ("Status_Paused", ...); an unknown code gives an
    // empty text.
    static juce::String getStatusKey(int status);

    int status = paused;     // a Status code
    double downloadRate = 0; // bytes per second; 0 unless downloading
    DownloadInfo info;
};
