#pragma once

#include <juce_core/juce_core.h>

// Scenario 5, the engine's bookkeeping at scale, in two processes so that the figures of the
// second are not inflated by the first:
//
// fill: writes count paused, half-done downloads of a large file into the database of a private
// HOME, with a stored list order naming them all, as a long-used kel would have them.
//
// measure: starts kel on that database and reports the time Manager::init takes to load them,
// the time of the first getDownloadsWithStatus and the median of the following ones, the CPU
// the idle Manager thread uses for a few seconds, the time the shut-down (deleting the Manager,
// which saves every download) takes, and the peak RSS.
class ScaleRun
{
public:
    static int fill(const juce::File& home, int count);
    static int measure(const juce::File& home, int expectedCount, double idleSeconds);
};
