#include "ScaleRun.h"

#include "BenchHome.h"
#include "ResourceUsage.h"
#include "ResultWriter.h"

#include "Db.h"
#include "DownloadInfo.h"
#include "DownloadStatus.h"
#include "Manager.h"
#include "Settings.h"


#include <algorithm>
#include <vector>

namespace
{
constexpr int statusPolls = 20;
constexpr juce::int64 fileLength = juce::int64(1) << 30;
constexpr juce::int64 chunkSize = juce::int64(100) << 20;

DownloadInfo makePausedDownload(int index, const juce::File& folder)
{
    const auto name = "file" + juce::String(index).paddedLeft('0', 5) + ".bin";
    DownloadInfo info("http://127.0.0.1:9/bench/" + name, folder.getChildFile(name).getFullPathName(), 1);
    info.paused = true;
    info.needsInfo = false;
    info.canResume = true;
    info.length = fileLength;
    info.chunkSize = chunkSize;
    info.resetChunks();
    // Half of the chunks done, so the records carry a realistic chunk table.
    for (int chunk = 0; chunk < info.getChunkCount() / 2; ++chunk)
        info.setChunkBytesDone(chunk, info.getChunkTarget(chunk));
    return info;
}

double millisecondsOf(double seconds)
{
    return seconds * 1000.0;
}

long currentRssKiB()
{
    juce::int64 pages = 0;
    const auto statm = juce::File("/proc/self/statm").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens(statm, " ", "");
    if (fields.size() > 1)
        pages = fields[1].getLargeIntValue();
    return (long) (pages * juce::int64(sysconf(_SC_PAGESIZE)) / 1024);
}
} // namespace

int ScaleRun::fill(const juce::File& home, int count)
{
    juce::String error;
    if (!BenchHome::open(home, error))
    {
        ResultWriter::write("error", error);
        return 2;
    }

    const auto folder = home.getChildFile("Downloads");
    std::vector<DownloadInfo> downloads;
    downloads.reserve((size_t) count);
    juce::StringArray ids;
    for (int i = 0; i < count; ++i)
    {
        downloads.push_back(makePausedDownload(i, folder));
        ids.add(downloads.back().id);
    }

    const auto start = monotonicSeconds();
    Db::getInstance()->setDownloads(downloads);
    Settings::set("download_order", ids.joinIntoString(","));
    ResultWriter::write("fill_seconds", monotonicSeconds() - start);
    ResultWriter::write("filled", count);
    BenchHome::close();
    return 0;
}

int ScaleRun::measure(const juce::File& home, int expectedCount, double idleSeconds)
{
    juce::String error;
    if (!BenchHome::open(home, error))
    {
        ResultWriter::write("error", error);
        return 2;
    }

    auto* manager = Manager::getInstance();
    const auto initStart = monotonicSeconds();
    try
    {
        manager->init();
    }
    catch (const std::exception& e)
    {
        ResultWriter::write("error", "Manager::init failed: " + juce::String::fromUTF8(e.what()));
        return 2;
    }
    const auto initSeconds = monotonicSeconds() - initStart;
    const auto rssAfterInit = currentRssKiB();

    std::vector<double> polls;
    int loaded = 0;
    int paused = 0;
    for (int i = 0; i <= statusPolls; ++i)
    {
        const auto pollStart = monotonicSeconds();
        const auto statuses = manager->getDownloadsWithStatus();
        polls.push_back(monotonicSeconds() - pollStart);
        loaded = statuses.size();
        paused = (int) std::count_if(statuses.begin(), statuses.end(),
                                     [](const DownloadStatus& s) { return s.status == DownloadStatus::paused; });
    }
    // The light read the download views poll: no record is copied whole.
    std::vector<double> summaryPolls;
    for (int i = 0; i < statusPolls; ++i)
    {
        const auto pollStart = monotonicSeconds();
        const auto summaries = manager->getDownloadSummaries();
        summaryPolls.push_back(monotonicSeconds() - pollStart);
        if (summaries.size() != loaded)
            loaded = -1;
    }
    std::sort(summaryPolls.begin(), summaryPolls.end());
    const auto medianSummaryPoll = summaryPolls[summaryPolls.size() / 2];

    const auto firstPoll = polls.front();
    std::vector<double> later(polls.begin() + 1, polls.end());
    std::sort(later.begin(), later.end());
    const auto medianPoll = later[later.size() / 2];

    // The Manager thread ticks once a second over the whole list even when nothing runs; this
    // thread just sleeps meanwhile, so the CPU time is the Manager's.
    const auto idleCpuStart = ResourceUsage::ofSelf().cpuSeconds;
    const auto idleStart = monotonicSeconds();
    juce::Thread::sleep((int) (idleSeconds * 1000.0));
    const auto idleCpuPercent = 100.0 * (ResourceUsage::ofSelf().cpuSeconds - idleCpuStart)
                                / (monotonicSeconds() - idleStart);

    // The Manager thread stops the downloads and saves every record as its last work; deleting
    // the Manager afterwards frees the objects. Each part is timed on its own.
    const auto shutdownStart = monotonicSeconds();
    manager->signalThreadShouldExit();
    manager->notify();
    manager->waitForThreadToExit(-1);
    const auto shutdownSaveSeconds = monotonicSeconds() - shutdownStart;
    Manager::deleteInstance();
    const auto shutdownSeconds = monotonicSeconds() - shutdownStart;

    int rowsAfter = -1;
    double changedSaveSeconds = -1;
    try
    {
        auto& db = *Db::getInstance();
        auto records = db.getDownloads();
        rowsAfter = (int) records.size();

        // What a shut-down save costs when every row changed: one more chunk byte each.
        for (auto& record : records)
            record.setChunkBytesDone(record.getChunkCount() - 1, record.getChunkBytesDone(record.getChunkCount() - 1) + 1);
        const auto saveStart = monotonicSeconds();
        db.setDownloads(records);
        changedSaveSeconds = monotonicSeconds() - saveStart;
    }
    catch (const std::exception&)
    {
    }
    BenchHome::close();

    ResultWriter::write("expected", expectedCount);
    ResultWriter::write("loaded", loaded);
    ResultWriter::write("loaded_paused", paused);
    ResultWriter::write("rows_after_shutdown", rowsAfter);
    ResultWriter::write("init_seconds", initSeconds);
    ResultWriter::write("status_first_ms", millisecondsOf(firstPoll));
    ResultWriter::write("status_median_ms", millisecondsOf(medianPoll));
    ResultWriter::write("summary_median_ms", millisecondsOf(medianSummaryPoll));
    ResultWriter::write("idle_cpu_percent", idleCpuPercent);
    ResultWriter::write("shutdown_seconds", shutdownSeconds);
    ResultWriter::write("shutdown_save_seconds", shutdownSaveSeconds);
    ResultWriter::write("shutdown_destroy_seconds", shutdownSeconds - shutdownSaveSeconds);
    ResultWriter::write("changed_save_seconds", changedSaveSeconds);
    ResultWriter::write("rss_after_init_kib", (juce::int64) rssAfterInit);
    ResultWriter::write("peak_rss_kib", (juce::int64) ResourceUsage::ofSelf().peakRssKiB);
    return loaded == expectedCount && paused == expectedCount && rowsAfter == expectedCount ? 0 : 1;
}
