#include "DownloadRowWriter.h"

#include "Download.h"

#include "Db.h"

#include <limits>

namespace
{
constexpr auto retired = std::numeric_limits<std::uint64_t>::max();
}

DownloadRowWriter::Copy DownloadRowWriter::copyOf(Download& download)
{
    const juce::ScopedLock infoLock(download.infoLock);
    return Copy { DownloadInfo(download.info), nextSequence++ };
}

bool DownloadRowWriter::write(std::vector<Copy> copies)
{
    const std::lock_guard<std::mutex> guard(lock);

    std::vector<DownloadInfo> newest;
    newest.reserve(copies.size());
    for (auto& copy : copies)
    {
        auto& last = lastWritten[copy.info.id];
        if (copy.sequence < last || last == retired)
            continue;
        last = copy.sequence;
        newest.push_back(std::move(copy.info));
    }
    return Db::getInstance()->setDownloads(newest);
}

void DownloadRowWriter::retire(const juce::StringArray& ids)
{
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& id : ids)
        lastWritten[id] = retired;
}

juce::StringArray DownloadRowWriter::deleteRetiredRows(const juce::StringArray& ids)
{
    // Under this writer's lock, so that no row of a download added again is written between
    // the test below and the delete.
    const std::lock_guard<std::mutex> guard(lock);
    juce::StringArray stillRetired;
    for (const auto& id : ids)
    {
        const auto found = lastWritten.find(id);
        if (found != lastWritten.end() && found->second == retired)
            stillRetired.add(id);
    }
    if (stillRetired.isEmpty() || Db::getInstance()->deleteDownloads(stillRetired))
        return {};
    return stillRetired;
}

void DownloadRowWriter::allow(const juce::String& id)
{
    const std::lock_guard<std::mutex> guard(lock);
    lastWritten.erase(id);
}
