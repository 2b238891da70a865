#include "ResetsAndRemovals.h"

#include "ListedDownloads.h"

ResetsAndRemovals::ResetsAndRemovals(juce::CriticalSection& managerLock, Owner& listOwner,
                                     DownloadStopper& downloadStopper)
    : lock(managerLock), owner(listOwner), stopper(downloadStopper)
{
}

bool ResetsAndRemovals::queueReset(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    // A download on its way out is not reset: a reset deletes the file, a removal never does.
    if (owner.findDownload(id) == nullptr || pendingDeletes.contains(id))
        return false;
    pendingResets.add(id);
    return true;
}

void ResetsAndRemovals::deferReset(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    pendingResets.add(id);
}

void ResetsAndRemovals::queueRemovals(const juce::StringArray& ids)
{
    const juce::ScopedLock scopedLock(lock);
    for (const auto& id : ids)
        if (owner.findDownload(id) != nullptr)
            pendingDeletes.add(id);
}

bool ResetsAndRemovals::isQueued(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    return pendingDeletes.contains(id) || pendingResets.contains(id);
}

bool ResetsAndRemovals::hasWork()
{
    const juce::ScopedLock scopedLock(lock);
    return !pendingResets.isEmpty() || !pendingDeletes.isEmpty() || !unfinishedRowDeletes.isEmpty();
}

void ResetsAndRemovals::keepForLaterDelete(const juce::StringArray& undeletedIds)
{
    const juce::ScopedLock scopedLock(lock);
    unfinishedRowDeletes.addArray(undeletedIds);
    unfinishedRowDeletes.removeDuplicates(false);
}

void ResetsAndRemovals::forgetRowDelete(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    unfinishedRowDeletes.removeString(id);
}

void ResetsAndRemovals::carryOutResets()
{
    std::vector<juce::String> ids;
    {
        const juce::ScopedLock scopedLock(lock);
        ids = pendingResets.takeAll();
    }

    juce::StringArray later;
    for (const auto& id : ids)
    {
        Download* download = nullptr;
        {
            const juce::ScopedLock scopedLock(lock);
            download = owner.findDownload(id);
            if (download == nullptr || pendingDeletes.contains(id))
                continue;
            if (owner.isHeldForMove(id))
            {
                later.add(id);
                continue;
            }
        }
        if (!stopper.stop(*download, "Reset"))
        {
            later.add(id);
            continue;
        }
        {
            // Checked again: a move asked for while the thread was stopping may be copying the
            // very file the reset deletes.
            const juce::ScopedLock scopedLock(lock);
            if (owner.isHeldForMove(id))
            {
                later.add(id);
                continue;
            }
            // Stored below, outside the lock that the views poll under.
            download->clearProgress();
        }
        owner.saveDownload(download);
    }

    const juce::ScopedLock scopedLock(lock);
    for (const auto& id : later)
        pendingResets.add(id);
}

void ResetsAndRemovals::carryOutRemovals()
{
    juce::StringArray later;
    juce::Array<Download*> removable;
    {
        const juce::ScopedLock scopedLock(lock);
        for (const auto& id : pendingDeletes.takeAll())
        {
            auto* download = owner.findDownload(id);
            if (download == nullptr)
                continue;
            if (owner.isHeldForMove(id))
                later.add(id);
            else
                removable.add(download);
        }
    }

    // A download whose thread still runs is never freed: it is tried again next pass. Only this
    // thread deletes downloads, so the pointers stay valid without the lock.
    for (auto* download : stopper.stopTogether(removable, "Deleted"))
    {
        later.add(ListedDownloads::idOf(*download));
        removable.removeFirstMatchingValue(download);
    }

    std::vector<std::unique_ptr<Download>> removed;
    juce::StringArray removedIds;
    {
        const juce::ScopedLock scopedLock(lock);
        // A move asked for while the threads were stopping holds its download now: the mover
        // will touch it, so it is removed once the move is done.
        for (int index = removable.size(); --index >= 0;)
        {
            if (const auto id = ListedDownloads::idOf(*removable.getUnchecked(index)); owner.isHeldForMove(id))
            {
                later.add(id);
                removable.remove(index);
            }
        }
        for (const auto& id : later)
            pendingDeletes.add(id);
        if (removable.isEmpty())
            return;

        for (auto* download : removable)
        {
            const auto id = ListedDownloads::idOf(*download);
            removedIds.add(id);
            pendingResets.remove(id);
        }
        // The objects are deleted after the lock is released, so the views never wait for that.
        removed = owner.unlist(removable);
    }

    // Outside the manager lock: one transaction for every row, however many there are. The rows
    // go before the order is stored without them: a program killed in between finds ids in the
    // order that name no row (skipped), never removed downloads back at the end of the list.
    const auto undeleted = owner.deleteRows(removedIds);
    removed.clear();
    owner.saveOrderLogged();
    keepForLaterDelete(undeleted);
}

void ResetsAndRemovals::retryRowDeletes()
{
    juce::StringArray ids;
    {
        const juce::ScopedLock scopedLock(lock);
        ids.swapWith(unfinishedRowDeletes);
    }
    if (ids.isEmpty())
        return;
    keepForLaterDelete(owner.deleteRows(ids));
}
