#pragma once

#include "DownloadStopper.h"
#include "PendingIds.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The resets and removals of downloads that wait for the manager's thread, and the rows of
// removed downloads whose delete failed and is tried again.
//
// A reset stops a running download, then clears its progress (deleting its partial file) and
// saves it; it stays listed. A removal stops it, takes it out of the list and deletes its row;
// its file stays. Asking twice before the thread gets to it does it once; a download whose
// removal waits is not reset. A download that a move holds, or whose thread does not stop in
// time, waits for a later pass. Removals carried out together are stopped together, their rows
// go in one transaction and the order is saved once.
//
// Threads and locks: every list here is guarded by the manager's lock, which is handed in and
// taken here (it is recursive, so a caller may hold it already). queueReset, deferReset,
// queueRemovals and the questions may be called from any thread; carryOutResets, carryOutRemovals and retryRowDeletes
// only from the manager's thread, which is the only one that deletes downloads. Those three wait
// for download threads, delete rows and save the order without the manager's lock.
class ResetsAndRemovals
{
public:
    // What the work needs of the owner of the download list.
    class Owner
    {
    public:
        // The listed download of this id, or null; called with the manager's lock held.
        virtual Download* findDownload(const juce::String& id) = 0;
        // Whether a move of this download was asked for and is not done; with the lock held.
        virtual bool isHeldForMove(const juce::String& id) = 0;
        // Stores the record as every change is stored.
        virtual void saveDownload(Download* download) = 0;
        // Takes these listed downloads out of the list and retires their rows; called with the
        // manager's lock held. The objects are deleted after that lock is released.
        virtual std::vector<std::unique_ptr<Download>> unlist(const juce::Array<Download*>& downloads) = 0;
        // Deletes the retired rows of these ids in one transaction; returns those whose delete
        // failed.
        virtual juce::StringArray deleteRows(const juce::StringArray& ids) = 0;
        // Stores the list's order; failures are logged.
        virtual void saveOrderLogged() = 0;

    protected:
        ~Owner() = default;
    };

    ResetsAndRemovals(juce::CriticalSection& managerLock, Owner& owner, DownloadStopper& stopper);

    // False when nothing was queued: the download is unknown or its removal waits already.
    bool queueReset(const juce::String& id);
    // A reset of a listed download that must wait for a move; the caller holds the lock.
    void deferReset(const juce::String& id);
    // Ids that name no download are left out.
    void queueRemovals(const juce::StringArray& ids);

    // Whether a reset or removal of the download waits.
    bool isQueued(const juce::String& id);
    // Whether anything waits, rows to delete included.
    bool hasWork();

    // Rows whose delete failed are tried again by retryRowDeletes.
    void keepForLaterDelete(const juce::StringArray& undeletedIds);
    // A download added again under this id keeps its row.
    void forgetRowDelete(const juce::String& id);

    void carryOutResets();
    void carryOutRemovals();
    void retryRowDeletes();

private:
    juce::CriticalSection& lock;
    Owner& owner;
    DownloadStopper& stopper;

    // Guarded by lock.
    PendingIds pendingResets;
    PendingIds pendingDeletes;
    juce::StringArray unfinishedRowDeletes; // removed downloads whose row is still to be deleted
};
