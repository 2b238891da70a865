#pragma once

#include <juce_core/juce_core.h>

// Moves a file without ever replacing one: an existing target makes the move fail and leaves
// both files as they were. Within one file system the move is a single rename; across file
// systems the bytes are copied into a newly created target, made durable, and only then is the
// source deleted, so a failure at any step leaves the source whole.
//
// A copy asks shouldStop between blocks; when it says yes, the copy is given up as a failure.
class FileMover
{
public:
    using StopTest = bool (*)();

    static juce::Result move(const juce::File& source, const juce::File& target, StopTest shouldStop = nullptr);

    FileMover() = delete;

private:
    static juce::Result copyThenDelete(const juce::File& source, const juce::File& target, StopTest shouldStop);
};
