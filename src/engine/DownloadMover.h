#pragma once

#include "DownloadStopper.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <unordered_set>

// Moves downloads' files to new places, on a thread of its own, one move after another, so that
// a copy across file systems never holds up the message thread or the manager's thread. A
// download is held from the moment a move is asked for until that move is done; the manager
// neither starts, resets nor deletes a held download. A move asked for while another move of the
// same download is under way holds it once more and follows it.
//
// The target is stored with the record before the file is touched, so that the next start
// finishes or undoes a move the program did not see to its end (settleInterruptedMove).
//
// Threads and locks: move, isHeld and hasHolds from any thread; the holds are guarded by the
// manager's lock, which is handed in and taken here (it is recursive, so a caller may hold it
// already). The move itself runs on the mover's thread: it takes the manager's lock only to find
// the download and to record the result, and stops a running download first (the stopper's
// bound). done is called on the message thread. cancelAll, from the owner's destructor, cuts a
// copy under way short and waits for the mover's thread.
class DownloadMover
{
public:
    // What a move needs of the owner of the download list.
    class Owner
    {
    public:
        // The listed download of this id, or null; called with the manager's lock held.
        virtual Download* findDownload(const juce::String& id) = 0;
        // Stores the record as every change is stored.
        virtual void saveDownload(Download* download) = 0;
        // Writes the record's row at once; false when it could not be stored.
        virtual bool writeRow(Download& download) = 0;

    protected:
        ~Owner() = default;
    };

    using MoveFile = std::function<juce::Result(const juce::File& source, const juce::File& target)>;
    using Done = std::function<void(const juce::Result& result)>;

    // moveFile gets a file to its new place; none: FileMover.
    DownloadMover(juce::CriticalSection& managerLock, Owner& owner, DownloadStopper& stopper, MoveFile moveFile);

    // See Manager::moveDownloadTo. False (and done is never called) for an unknown id or an
    // empty path.
    bool move(const juce::String& id, const juce::String& path, Done done);

    // Whether a move of this download was asked for and is not done.
    bool isHeld(const juce::String& id);
    bool hasHolds();

    // A copy under way is cut short: its partial target goes, the source stays where it was.
    // Moves still waiting are dropped, with their holds.
    void cancelAll();

    // For a record loaded at start-up with a move target: finishes or undoes that move by what
    // is on disk and clears the target. False when the record had no move under way.
    static bool settleInterruptedMove(DownloadInfo& record);

private:
    juce::Result carryOut(const juce::String& id, const juce::String& path);
    juce::Result moveFileOf(Download& download, const juce::File& current, juce::File& target);
    juce::Result recordMoveTarget(Download& download, const juce::String& target);
    static bool isCancelled();

    juce::CriticalSection& lock;
    Owner& owner;
    DownloadStopper& stopper;
    const MoveFile moveFile;
    std::unordered_multiset<juce::String> holds; // guarded by lock: one per move asked for and not done
    juce::ThreadPool pool { 1 };                 // one thread: moves run one after another
};
