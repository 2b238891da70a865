#pragma once

#include <juce_core/juce_core.h>

// Fills the database under the current HOME with a small, fixed set of queues and downloads, for
// the screenshots and any GUI suite that wants realistic rows. Every link is on a ".invalid" host,
// so nothing is ever fetched. Leaves the Db instance open with its key set.
//
// Queues: the main queue (1); "Nightly", paused with a schedule; "Slow lane" with a speed limit.
// Downloads: a finished one with its file, one paused part-way with its partial file, one failed
// with HTTP 404, one waiting in the paused queue, one refused with HTTP 401, one stopped by an
// untrusted certificate.
// Logins: one saved for 127.0.0.1.
class ScreenshotSeed
{
public:
    struct Result
    {
        int nightlyQueueId = 0;
        int slowLaneQueueId = 0;
        juce::StringArray downloadIds; // in list order
        juce::File downloadFolder;
    };

    static Result seed();

    ScreenshotSeed() = delete;
};
