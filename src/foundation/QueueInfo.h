#pragma once

#include <juce_core/juce_core.h>

// The record of one download queue, copied by value. A value-initialised record has every number
// and flag 0 and every text empty. Queue 1 is the main queue, stored under the name "<main>".
struct QueueInfo
{
    int id = 0; // the queue's row id, given by the database when the row is inserted
    juce::String name;
    bool paused = false;
    int maxDownloadRate = 0; // bytes per second, -1 for no limit
    juce::String schedule;   // a Scheduler text, empty for none
    bool overrideDownloadLocation = false;
    juce::String downloadLocation;
};
