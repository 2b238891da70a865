#include "ViewsSeed.h"

namespace
{
constexpr juce::int64 fileLength = juce::int64(1) << 30;
constexpr juce::int64 chunkSize = juce::int64(100) << 20;

const char* const extensions[] = { "zip", "mp4", "iso", "pdf", "exe", "tar.gz", "mkv", "bin", "dmg", "7z" };

// Enabled with no day switched on: always outside its window, so the download shows as scheduled.
const char* const neverSchedule = "1,0,0,0,0,0,0,0,0,0";

enum class Kind
{
    paused,
    finished,
    failedHttp,
    failedDisk,
    waiting,
    scheduled,
    queuePaused,
    count
};

void fillChunks(DownloadInfo& info, double fraction)
{
    info.length = fileLength;
    info.chunkSize = chunkSize;
    info.resetChunks();
    for (int chunk = 0; chunk < info.getChunkCount(); ++chunk)
        info.setChunkBytesDone(chunk, (juce::int64) ((double) info.getChunkTarget(chunk) * fraction));
}

DownloadInfo makeDownload(int index, const juce::File& folder)
{
    const auto kind = (Kind) (index % (int) Kind::count);
    const auto name = "file" + juce::String(index).paddedLeft('0', 5) + (index % 2 == 0 ? "-even" : "-odd") + "."
                      + extensions[index % (int) std::size(extensions)];
    DownloadInfo info("https://downloads.example.invalid/pub/" + name, folder.getChildFile(name).getFullPathName(), 1);
    info.needsInfo = false;
    info.canResume = index % 5 != 0;
    info.maxDownloadRate = -1;
    info.referer = "https://example.invalid/releases";
    info.headers.setFromRequest("User-Agent", "Mozilla/5.0 (X11; Linux x86_64)");
    info.headers.setFromRequest("Accept-Language", "en-GB,en;q=0.9");
    info.headers.setFromRequest("Cookie", "session=" + juce::String::toHexString(index * 7919));
    fillChunks(info, 0.4);

    switch (kind)
    {
        case Kind::paused: info.paused = true; break;
        case Kind::finished: fillChunks(info, 1.0); break;
        case Kind::failedHttp:
            info.error = DownloadInfo::httpError;
            info.httpErrorCode = 404;
            break;
        case Kind::failedDisk: info.error = DownloadInfo::insufficientDiskSpace; break;
        case Kind::waiting: break;
        case Kind::scheduled: info.schedule = neverSchedule; break;
        case Kind::queuePaused: info.queueId = ViewsSeed::pausedQueueId; break;
        case Kind::count: break;
    }
    return info;
}
}

std::vector<DownloadInfo> ViewsSeed::makeDownloads(int count, const juce::File& folder)
{
    std::vector<DownloadInfo> downloads;
    downloads.reserve((size_t) count);
    for (int i = 0; i < count; ++i)
        downloads.push_back(makeDownload(i, folder));
    return downloads;
}

juce::Array<DownloadSummary> ViewsSeed::withSomeRunning(juce::Array<DownloadSummary> rows)
{
    for (int i = 0; i < rows.size(); i += 7)
    {
        auto& row = rows.getReference(i);
        if (row.status == DownloadStatus::finished)
            continue;
        row.status = DownloadStatus::downloading;
        row.error = DownloadInfo::noError;
        row.paused = false;
        row.downloadRate = 1.5e6 + 1000.0 * i;
    }
    return rows;
}
