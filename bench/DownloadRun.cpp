#include "DownloadRun.h"

#include "BenchHome.h"
#include "FileDigest.h"
#include "ResourceUsage.h"
#include "ResultWriter.h"

#include "Db.h"
#include "DownloadInfo.h"
#include "DownloadStatus.h"
#include "Manager.h"

#include <juce_events/juce_events.h>

#include <map>

namespace
{
constexpr int viewPollMilliseconds = 250;
constexpr int dispatchSliceMilliseconds = 10;

// Takes the Manager's completion calls on the message thread and keeps the last word on each
// download. A completion with the status downloading is a stop by the Manager, not an end.
class CompletionCollector : public Manager::Listener
{
public:
    void onDownloadComplete(DownloadStatus status) override
    {
        if (status.status != DownloadStatus::finished && status.status != DownloadStatus::failed)
            return;
        const auto id = status.info.id;
        if (ends.find(id) == ends.end())
            lastEndSeconds = monotonicSeconds();
        ends[id] = { status.status, status.info.destination };
    }

    struct End
    {
        int status = DownloadStatus::failed;
        juce::String destination;
    };

    std::map<juce::String, End> ends;
    double lastEndSeconds = 0;
};

void writeSettings(const DownloadRun::Options& options)
{
    auto& db = *Db::getInstance();
    db.setSetting("max_connections_per_download", (long long) options.connectionsPerDownload);
    db.setSetting("max_concurrent_downloads", (long long) options.concurrentDownloads);
    db.setSetting("max_download_rate", (long long) options.rateLimit);
}

bool anyRunning(const juce::Array<DownloadStatus>& statuses)
{
    for (const auto& status : statuses)
        if (status.status == DownloadStatus::downloading)
            return true;
    return false;
}
} // namespace

int DownloadRun::run(const Options& options, const std::atomic<bool>& stopRequested)
{
    juce::String error;
    if (!BenchHome::open(options.home, error))
    {
        ResultWriter::write("error", error);
        return 2;
    }
    writeSettings(options);
    options.outputFolder.createDirectory();

    auto* manager = Manager::getInstance();
    try
    {
        manager->init();
    }
    catch (const std::exception& e)
    {
        ResultWriter::write("error", "Manager::init failed: " + juce::String::fromUTF8(e.what()));
        return 2;
    }
    CompletionCollector collector;
    manager->addListener(&collector);

    const auto cpuAtStart = ResourceUsage::ofSelf().cpuSeconds;
    const auto start = monotonicSeconds();
    for (const auto& url : options.urls)
    {
        DownloadInfo info(url, options.outputFolder.getFullPathName(), 1);
        manager->addDownload(info);
    }

    double firstRunningSeconds = -1;
    auto nextPoll = start;
    const auto wanted = (size_t) options.urls.size();
    bool timedOut = false;
    while (collector.ends.size() < wanted && !stopRequested.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(dispatchSliceMilliseconds);
        const auto now = monotonicSeconds();
        if (now >= nextPoll)
        {
            nextPoll = now + viewPollMilliseconds / 1000.0;
            if (firstRunningSeconds < 0 && anyRunning(manager->getDownloadsWithStatus()))
                firstRunningSeconds = now - start;
        }
        if (now - start >= options.timeoutSeconds)
        {
            timedOut = true;
            break;
        }
    }
    const auto end = collector.ends.size() == wanted ? collector.lastEndSeconds : monotonicSeconds();
    const auto cpuSeconds = ResourceUsage::ofSelf().cpuSeconds - cpuAtStart;

    manager->removeListener(&collector);
    const auto shutdownStart = monotonicSeconds();
    Manager::deleteInstance();
    const auto shutdownSeconds = monotonicSeconds() - shutdownStart;
    BenchHome::close();

    int finished = 0;
    int failed = 0;
    juce::int64 bytes = 0;
    juce::StringArray fileLines;
    for (const auto& [id, ending] : collector.ends)
    {
        if (ending.status != DownloadStatus::finished)
        {
            ++failed;
            continue;
        }
        ++finished;
        const juce::File file(ending.destination);
        bytes += file.getSize();
        if (options.hashResults)
            fileLines.add(FileDigest::sha256(file) + " " + juce::String(file.getSize()) + " " + file.getFullPathName());
    }

    ResultWriter::write("downloads", (juce::int64) wanted);
    ResultWriter::write("finished", finished);
    ResultWriter::write("failed", failed);
    ResultWriter::write("timed_out", timedOut ? 1 : 0);
    ResultWriter::write("stopped", stopRequested.load() ? 1 : 0);
    ResultWriter::write("wall_seconds", end - start);
    ResultWriter::write("first_running_seconds", firstRunningSeconds);
    ResultWriter::write("bytes", bytes);
    ResultWriter::write("cpu_seconds", cpuSeconds);
    ResultWriter::write("peak_rss_kib", (juce::int64) ResourceUsage::ofSelf().peakRssKiB);
    ResultWriter::write("shutdown_seconds", shutdownSeconds);
    for (const auto& line : fileLines)
        ResultWriter::write("file", line);

    return finished == (int) wanted ? 0 : 1;
}
