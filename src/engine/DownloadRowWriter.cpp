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

void DownloadRowWriter::write(std::vector<Copy> copies)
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
    if (!newest.empty())
        Db::getInstance()->setDownloads(newest);
}

void DownloadRowWriter::retire(const juce::String& id)
{
    const std::lock_guard<std::mutex> guard(lock);
    lastWritten[id] = retired;
}

void DownloadRowWriter::allow(const juce::String& id)
{
    const std::lock_guard<std::mutex> guard(lock);
    lastWritten.erase(id);
}
