#pragma once

#include <juce_core/juce_core.h>

// The process-wide list of destination files that downloads have claimed, so that two downloads
// never write one file: a download reserves its destination before it creates or writes it and
// lets go when it moves elsewhere or is destroyed. Safe from any thread.
class DestinationReservations
{
public:
    // True when the path is now reserved for owner (also when owner already held it); false when
    // another owner holds it.
    static bool reserve(const juce::File& file, const void* owner);

    // Lets go of the path when owner holds it.
    static void release(const juce::File& file, const void* owner);

    static bool isReservedBy(const juce::File& file, const void* owner);
};
