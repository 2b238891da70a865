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

// Stands in for the program's message thread while downloads run: it takes the Manager's
// completion calls, and its 250 ms timer polls getDownloadsWithStatus as a visible download
// view does. The message loop blocks between events (runDispatchLoop), as in the program, so
// the driver adds no polling of its own to kel's CPU time. The loop is stopped at the last
// completion, when the time is up or when a stop is asked for.
class RunWatcher : public Manager::Listener, private juce::Timer
{
public:
    struct End
    {
        int status = DownloadStatus::failed;
        juce::String destination;
    };

    RunWatcher(Manager& managerToWatch, size_t downloadCount, double timeoutSeconds,
               const std::atomic<bool>& stopFlag)
        : manager(managerToWatch), wanted(downloadCount), timeout(timeoutSeconds), stopRequested(stopFlag)
    {
    }

    // Runs the message loop from now until the run is over.
    void runFrom(double startSeconds)
    {
        start = startSeconds;
        startTimer(viewPollMilliseconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
        stopTimer();
    }

    // A completion with the status downloading is a stop by the Manager, not an end.
    void onDownloadComplete(DownloadStatus status) override
    {
        if (status.status != DownloadStatus::finished && status.status != DownloadStatus::failed)
            return;
        if (ends.find(status.info.id) == ends.end())
        {
            lastEndSeconds = monotonicSeconds();
            cpuAtLastEnd = ResourceUsage::ofSelf().cpuSeconds;
        }
        ends[status.info.id] = { status.status, status.info.destination };
        if (ends.size() == wanted)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    std::map<juce::String, End> ends;
    double lastEndSeconds = 0;
    double cpuAtLastEnd = 0;
    double firstRunningSeconds = -1;
    bool timedOut = false;

private:
    void timerCallback() override
    {
        const auto statuses = manager.getDownloadsWithStatus();
        const auto now = monotonicSeconds();
        if (firstRunningSeconds < 0)
            for (const auto& status : statuses)
                if (status.status == DownloadStatus::downloading)
                {
                    firstRunningSeconds = now - start;
                    break;
                }

        timedOut = now - start >= timeout;
        if (timedOut || stopRequested.load())
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    Manager& manager;
    const size_t wanted;
    const double timeout;
    const std::atomic<bool>& stopRequested;
    double start = 0;
};

// Notes when the first reply's first body block arrived: the download logs the reply's status as
// it takes that block. Every other line is dropped, as no log is kept during a run.
class FirstByteClock : public juce::Logger
{
public:
    void logMessage(const juce::String& message) override
    {
        if (firstByteSeconds.load() < 0 && message.contains("Received response code for chunk"))
        {
            double none = -1;
            firstByteSeconds.compare_exchange_strong(none, monotonicSeconds());
        }
    }

    std::atomic<double> firstByteSeconds { -1 };
};

void writeSettings(const DownloadRun::Options& options)
{
    auto& db = *Db::getInstance();
    db.setSetting("max_connections_per_download", (long long) options.connectionsPerDownload);
    db.setSetting("max_concurrent_downloads", (long long) options.concurrentDownloads);
    db.setSetting("max_download_rate", (long long) options.rateLimit);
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
    const auto wanted = (size_t) options.urls.size();
    FirstByteClock firstByteClock;
    juce::Logger::setCurrentLogger(&firstByteClock);
    RunWatcher watcher(*manager, wanted, options.timeoutSeconds, stopRequested);
    manager->addListener(&watcher);

    const auto cpuAtStart = ResourceUsage::ofSelf().cpuSeconds;
    const auto start = monotonicSeconds();
    for (const auto& url : options.urls)
    {
        DownloadInfo info(url, options.outputFolder.getFullPathName(), 1);
        manager->addDownload(info);
    }
    watcher.runFrom(start);

    const bool allEnded = watcher.ends.size() == wanted;
    const auto end = allEnded ? watcher.lastEndSeconds : monotonicSeconds();
    const auto cpuSeconds = (allEnded ? watcher.cpuAtLastEnd : ResourceUsage::ofSelf().cpuSeconds) - cpuAtStart;

    manager->removeListener(&watcher);
    const auto shutdownStart = monotonicSeconds();
    Manager::deleteInstance();
    const auto shutdownSeconds = monotonicSeconds() - shutdownStart;
    juce::Logger::setCurrentLogger(nullptr);
    const auto firstByte = firstByteClock.firstByteSeconds.load();
    BenchHome::close();

    int finished = 0;
    int failed = 0;
    juce::int64 bytes = 0;
    juce::StringArray fileLines;
    for (const auto& [id, ending] : watcher.ends)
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
            fileLines.add(FileDigest::sha256(file) + " " + juce::String(file.getSize()) + " "
                          + file.getFullPathName());
    }

    ResultWriter::write("downloads", (juce::int64) wanted);
    ResultWriter::write("finished", finished);
    ResultWriter::write("failed", failed);
    ResultWriter::write("timed_out", watcher.timedOut ? 1 : 0);
    ResultWriter::write("stopped", stopRequested.load() ? 1 : 0);
    ResultWriter::write("wall_seconds", end - start);
    ResultWriter::write("first_running_seconds", watcher.firstRunningSeconds);
    // From the first body byte to the last completion: the transfer without the wait for the
    // Manager's tick and the probe.
    ResultWriter::write("transfer_seconds", allEnded && firstByte >= 0 ? watcher.lastEndSeconds - firstByte : -1.0);
    ResultWriter::write("bytes", bytes);
    ResultWriter::write("cpu_seconds", cpuSeconds);
    ResultWriter::write("peak_rss_kib", (juce::int64) ResourceUsage::ofSelf().peakRssKiB);
    ResultWriter::write("shutdown_seconds", shutdownSeconds);
    for (const auto& line : fileLines)
        ResultWriter::write("file", line);

    return finished == (int) wanted ? 0 : 1;
}
