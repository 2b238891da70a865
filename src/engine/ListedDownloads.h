#pragma once

#include "Download.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>
#include <vector>

// The manager's downloads in list order, which is their priority, with an index by id so that a
// lookup never walks the list. It owns the downloads; pointers to them stay valid until they are
// taken out (take, or the owner's destructor).
//
// Threads and locks: any thread. Guarded by the manager's lock, which is handed in and taken here
// (it is recursive, so a caller may hold it already); a caller that walks the list, or keeps a
// pointer, holds that lock meanwhile, except on the manager's thread, the only one that takes
// downloads out. Ids are read under each download's infoLock, taken after the manager's lock.
class ListedDownloads
{
public:
    explicit ListedDownloads(juce::CriticalSection& managerLock);

    // The stored order first (ids it names that were not loaded are skipped), then the downloads
    // it does not name, in the order they were loaded.
    void load(std::vector<std::unique_ptr<Download>> loaded, const juce::StringArray& storedOrder);

    Download* find(const juce::String& id);
    int indexOf(const juce::String& id);
    // The ids in list order.
    juce::StringArray ids();
    // The ids of every download, or of every finished one, in no particular order.
    juce::StringArray idsOf(bool onlyFinished);

    // Appends a download whose id is not listed yet.
    Download* add(std::unique_ptr<Download> download);
    // Takes these listed downloads out, in one walk of the list.
    std::vector<std::unique_ptr<Download>> take(const juce::Array<Download*>& leaving);
    // For the owner's destructor: waits up to waitMilliseconds for each download that still runs,
    // then deletes every download, last first. One that does not stop is left to end with the
    // program (logged), never deleted under its running thread; true when any was. Only once no
    // other thread of the owner uses the list; the manager's lock is not taken.
    bool deleteAll(int waitMilliseconds);

    // Reordering: where the download is now, and whether it moved. See the manager's operations
    // of the same names for what an unknown id gives.
    struct Move
    {
        int index = -1;
        bool moved = false;
    };
    Move moveUp(const juce::String& id);
    Move moveDown(const juce::String& id);
    Move moveToTop(const juce::String& id);
    Move moveToBottom(const juce::String& id);

    const juce::OwnedArray<Download>& items() const { return downloads; }
    int size() const { return downloads.size(); }
    Download* const* begin() const { return downloads.begin(); }
    Download* const* end() const { return downloads.end(); }

    static juce::String idOf(Download& download);

private:
    Move moveTo(int from, int to);

    juce::CriticalSection& lock;
    // Guarded by lock.
    juce::OwnedArray<Download> downloads;
    std::unordered_map<juce::String, Download*> byId; // every listed download by its id
};
