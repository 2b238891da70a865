#include "ListedDownloads.h"

#include "EngineLog.h"

#include <unordered_set>

ListedDownloads::ListedDownloads(juce::CriticalSection& managerLock) : lock(managerLock)
{
}

void ListedDownloads::load(std::vector<std::unique_ptr<Download>> loaded, const juce::StringArray& storedOrder)
{
    std::unordered_map<std::string, size_t> loadedById;
    for (size_t index = 0; index < loaded.size(); ++index)
        loadedById[idOf(*loaded[index]).toStdString()] = index;

    const juce::ScopedLock scopedLock(lock);
    for (const auto& token : storedOrder)
    {
        const auto found = loadedById.find(token.toStdString());
        if (found != loadedById.end() && loaded[found->second] != nullptr)
            downloads.add(loaded[found->second].release());
    }
    for (auto& download : loaded)
        if (download != nullptr)
            downloads.add(download.release());
    for (auto* download : downloads)
        byId[idOf(*download)] = download;
}

Download* ListedDownloads::find(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto found = byId.find(id);
    return found != byId.end() ? found->second : nullptr;
}

int ListedDownloads::indexOf(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    auto* download = find(id);
    return download != nullptr ? downloads.indexOf(download) : -1;
}

juce::StringArray ListedDownloads::ids()
{
    const juce::ScopedLock scopedLock(lock);
    juce::StringArray result;
    for (auto* download : downloads)
        result.add(idOf(*download));
    return result;
}

juce::StringArray ListedDownloads::idsOf(bool onlyFinished)
{
    const juce::ScopedLock scopedLock(lock);
    juce::StringArray result;
    for (const auto& [id, download] : byId)
        if (!onlyFinished || download->isFinished())
            result.add(id);
    return result;
}

Download* ListedDownloads::add(std::unique_ptr<Download> download)
{
    const juce::ScopedLock scopedLock(lock);
    const auto id = idOf(*download);
    auto* added = downloads.add(download.release());
    byId[id] = added;
    return added;
}

std::vector<std::unique_ptr<Download>> ListedDownloads::take(const juce::Array<Download*>& leaving)
{
    const juce::ScopedLock scopedLock(lock);
    for (auto* download : leaving)
        byId.erase(idOf(*download));
    const std::unordered_set<Download*> set(leaving.begin(), leaving.end());
    std::vector<std::unique_ptr<Download>> taken;
    for (int index = downloads.size(); --index >= 0;)
        if (set.count(downloads.getUnchecked(index)) != 0)
            taken.emplace_back(downloads.removeAndReturn(index));
    return taken;
}

bool ListedDownloads::deleteAll(int waitMilliseconds)
{
    // Without the lock: a download's thread that ends meanwhile reads its status under it.
    byId.clear();
    bool leftRunning = false;
    for (int index = downloads.size(); --index >= 0;)
    {
        auto* download = downloads.getUnchecked(index);
        if (download->isThreadRunning() && !download->waitForThreadToExit(waitMilliseconds))
        {
            EngineLog::write("Download " + download->getId() + " did not stop; it is left to end with the program");
            downloads.removeObject(download, false);
            leftRunning = true;
        }
    }
    for (int index = downloads.size(); --index >= 0;)
        downloads.remove(index, true);
    return leftRunning;
}

ListedDownloads::Move ListedDownloads::moveUp(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto index = indexOf(id);
    if (index <= 0)
        return { 0, false };
    return moveTo(index, index - 1);
}

ListedDownloads::Move ListedDownloads::moveDown(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto index = indexOf(id);
    const auto last = downloads.size() - 1;
    if (index < 0 || index == last)
        return { last, false };
    return moveTo(index, index + 1);
}

ListedDownloads::Move ListedDownloads::moveToTop(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto index = indexOf(id);
    if (index < 0)
        return { -1, false };
    return moveTo(index, 0);
}

ListedDownloads::Move ListedDownloads::moveToBottom(const juce::String& id)
{
    const juce::ScopedLock scopedLock(lock);
    const auto index = indexOf(id);
    if (index < 0)
        return { -1, false };
    return moveTo(index, downloads.size() - 1);
}

ListedDownloads::Move ListedDownloads::moveTo(int from, int to)
{
    if (from == to)
        return { to, false };
    downloads.move(from, to);
    return { to, true };
}

juce::String ListedDownloads::idOf(Download& download)
{
    const juce::ScopedLock infoLock(download.infoLock);
    return download.info.id;
}
