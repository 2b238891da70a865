#include "DownloadMover.h"

#include "DestinationReservations.h"
#include "EngineLog.h"
#include "FileMover.h"

#include "Filenames.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr int maxMoveNameAttempts = 100;
}

DownloadMover::DownloadMover(juce::CriticalSection& managerLock, Owner& listOwner, DownloadStopper& downloadStopper,
                             MoveFile moveFileFunction)
    : lock(managerLock), owner(listOwner), stopper(downloadStopper), moveFile(std::move(moveFileFunction))
{
}

bool DownloadMover::move(const juce::String& id, const juce::String& path, Done done)
{
    {
        const juce::ScopedLock scopedLock(lock);
        if (owner.findDownload(id) == nullptr || path.isEmpty())
            return false;
        // While held, the thread neither starts, resets nor deletes it. A move asked for while an
        // earlier one still holds the download holds it once more: the mover's one thread takes
        // the moves in turn, and the download is let go when the last of them is done.
        holds.insert(id);
    }

    // A copy across file systems can take minutes: it runs on the mover's thread, never on the
    // caller's (the message thread) and never under the manager lock.
    pool.addJob([this, id, path, done = std::move(done)] {
        const auto result = carryOut(id, path);
        {
            const juce::ScopedLock scopedLock(lock);
            holds.erase(holds.find(id));
        }
        if (result.failed())
            EngineLog::write("Not moving download " + id + ": " + result.getErrorMessage());
        if (done)
            juce::MessageManager::callAsync([done, result] { done(result); });
    });
    return true;
}

bool DownloadMover::isHeld(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    return holds.count(id) != 0;
}

bool DownloadMover::hasHolds()
{
    const juce::ScopedLock scopedLock(lock);
    return !holds.empty();
}

void DownloadMover::cancelAll()
{
    pool.removeAllJobs(true, -1);
}

bool DownloadMover::settleInterruptedMove(DownloadInfo& record)
{
    if (record.moveTarget.isEmpty())
        return false;
    const auto file = FileMover::settleInterruptedMove(juce::File(record.destination), juce::File(record.moveTarget));
    EngineLog::write((file.getFullPathName() == record.moveTarget ? "Finished the interrupted move of download "
                                                                  : "Undid the interrupted move of download ")
                     + record.id + " to " + record.moveTarget);
    record.destination = file.getFullPathName();
    record.moveTarget = {};
    return true;
}

juce::Result DownloadMover::carryOut(const juce::String& id, const juce::String& path)
{
    Download* download = nullptr;
    juce::File current;
    juce::File target(path);
    {
        // Held for the move, so only this job moves it, and nothing resets or deletes it meanwhile.
        const juce::ScopedLock scopedLock(lock);
        download = owner.findDownload(id);
        if (download == nullptr)
            return juce::Result::fail("the download is gone");
    }

    // Its thread may be writing the file: the file moves only once that thread has ended.
    if (!stopper.stop(*download, "Moving"))
        return juce::Result::fail("it did not stop in time");

    bool hasFile = false;
    {
        const juce::ScopedLock infoLock(download->infoLock);
        current = juce::File(download->info.destination);
        hasFile = download->info.destination.isNotEmpty() && current.existsAsFile();
        if (download->info.destination.isNotEmpty() && current.isDirectory())
        {
            // Not probed yet: the destination is still the folder the file will be named in.
            if (!target.isDirectory())
                return juce::Result::fail(path + " is not a folder");
        }
        else if (target.isDirectory())
        {
            target = target.getChildFile(current.getFileName());
        }
    }

    if (target == current)
        return juce::Result::ok();
    if (hasFile)
        if (const auto moved = moveFileOf(*download, current, target); moved.failed())
            return moved;

    {
        const juce::ScopedLock scopedLock(lock);
        const juce::ScopedLock infoLock(download->infoLock);
        download->info.destination = target.getFullPathName();
        download->info.moveTarget = {};
    }
    owner.saveDownload(download);
    return juce::Result::ok();
}

juce::Result DownloadMover::moveFileOf(Download& download, const juce::File& current, juce::File& target)
{
    const auto folder = target.getParentDirectory().getFullPathName();
    for (int attempt = 0; attempt < maxMoveNameAttempts; ++attempt)
    {
        if (target.exists())
            target = Filenames::getUniqueFilename(target.getFileName(), folder);
        // Reserved while the file moves, so no other download starts writing there meanwhile.
        if (!DestinationReservations::reserve(target, &download))
        {
            target = folder + "/" + target.getFileNameWithoutExtension() + "_" + juce::String(attempt + 1)
                   + target.getFileExtension();
            continue;
        }
        // The target is stored with the record before the file is touched: a program ended
        // during the move finishes or undoes it at the next start by what is on disk.
        auto result = recordMoveTarget(download, target.getFullPathName());
        if (result.wasOk())
        {
            result = moveFile ? moveFile(current, target) : FileMover::move(current, target, &isCancelled);
            if (result.failed())
                recordMoveTarget(download, {});
        }
        DestinationReservations::release(target, &download);
        // A name taken meanwhile is tried again under the next free one; any other failure ends
        // the move with the file where it was.
        if (result.wasOk() || !target.exists())
            return result;
    }
    return juce::Result::fail("no free name for " + target.getFullPathName());
}

juce::Result DownloadMover::recordMoveTarget(Download& download, const juce::String& target)
{
    {
        const juce::ScopedLock infoLock(download.infoLock);
        download.info.moveTarget = target;
    }
    if (owner.writeRow(download))
        return juce::Result::ok();
    if (target.isNotEmpty())
    {
        // The file will not move, so the record must not name a move either: saved later, that
        // target would have the next start take whatever file comes to bear its name for this one.
        const juce::ScopedLock infoLock(download.infoLock);
        download.info.moveTarget = {};
    }
    return juce::Result::fail("the move could not be stored");
}

bool DownloadMover::isCancelled()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}
