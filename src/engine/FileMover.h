#pragma once

#include <juce_core/juce_core.h>

// Moves a file without ever replacing one: an existing target makes the move fail and leaves
// both files as they were. Within one file system the move is a single rename; across file
// systems (or where the source's folder refuses a rename) the bytes are copied into a temporary
// file beside the target, made durable, and renamed to the target's name; only then is the
// source deleted. A source that cannot be deleted fails the move and the copy goes again, so a
// move never ends with two copies, and a failure at any step leaves the source whole.
//
// The target's name only ever holds a whole file, so a program ended during a move can tell
// from what is on disk how far the move got (settleInterruptedMove).
//
// A copy asks shouldStop between blocks; when it says yes, the copy is given up as a failure.
class FileMover
{
public:
    using StopTest = bool (*)();

    static juce::Result move(const juce::File& source, const juce::File& target, StopTest shouldStop = nullptr);

    // The file a copy to target is built in before it takes the target's name.
    static juce::File temporaryFileFor(const juce::File& target);

    // For a move from source to target that the program did not see to its end: finishes it
    // when the whole file reached the target (what is left at the source goes), otherwise undoes
    // it (a partial copy goes, the source stays). Returns where the file is now.
    static juce::File settleInterruptedMove(const juce::File& source, const juce::File& target);

    FileMover() = delete;

private:
    static juce::Result copyThenDelete(const juce::File& source, const juce::File& target, StopTest shouldStop);
    static juce::Result copyInto(const juce::File& source, const juce::File& temporary, StopTest shouldStop);
    static juce::Result deleteSourceOrUndo(const juce::File& source, const juce::File& target);
};
