#pragma once

#include "DownloadInfo.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class Download;

// Writes the rows of downloads so that an older copy of a record never overwrites a newer one.
//
// Copies are taken at different moments on different threads (the periodic save copies every
// running download, a download saves itself when its run ends) and written later, so a copy
// taken first can reach the database last. Each copy is numbered while the download's lock is
// held, which orders the copies of one download exactly as its record changed; a copy whose
// number is below the last one written for that download is dropped.
//
// Locks: copyOf takes the download's infoLock; write takes this writer's lock and then the
// database lock. Nothing here takes a manager or download lock while holding this writer's lock.
class DownloadRowWriter
{
public:
    struct Copy
    {
        DownloadInfo info;
        std::uint64_t sequence = 0;
    };

    Copy copyOf(Download& download);

    // Writes every copy that is not older than what was written for its download, in one
    // Db::setDownloads call (failures are logged there). True when no row failed.
    bool write(std::vector<Copy> copies);

    // The downloads were removed: no copy of them is written again until allow is called for
    // the same id (a download added again under that id).
    void retire(const juce::StringArray& ids);
    void allow(const juce::String& id);

    // Deletes, in one transaction, the rows of those ids that are still retired: a download
    // added again under its id meanwhile keeps the row it has written. Returns the ids whose
    // rows are still to be deleted (the delete failed, logged).
    juce::StringArray deleteRetiredRows(const juce::StringArray& ids);

private:
    std::atomic<std::uint64_t> nextSequence { 1 };
    std::mutex lock;
    std::unordered_map<juce::String, std::uint64_t> lastWritten;
};
