#include "DownloadStatus.h"

juce::String DownloadStatus::getStatusKey(int status)
{
    switch (status)
    {
        case paused: return "Status_Paused";
        case waiting: return "Status_Waiting";
        case downloading: return "Status_Downloading";
        case finished: return "Status_Finished";
        case failed: return "Status_Failed";
        case scheduled: return "Status_Scheduled";
        case queuePaused: return "Status_QueueIsPaused";
        case queueScheduled: return "Status_QueueScheduled";
        default: return {};
    }
}
