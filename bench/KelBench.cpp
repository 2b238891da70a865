// kel_bench: the headless driver behind bench/run.
//
//   kel_bench download --home DIR --out DIR [--connections N] [--concurrent N] [--rate BPS]
//                      [--timeout S] [--url-list FILE] [--hash 0|1] [URL...]
//   kel_bench scale-fill --home DIR --count N
//   kel_bench scale --home DIR --count N [--idle S]
//   kel_bench exec [--timeout S] [--rate-window S --rate-port PORT [--rate-trace FILE]] [--log FILE]
//                  -- COMMAND ARGS...
//   kel_bench sha256 FILE...
//   kel_bench datasync FILE...
//
// Every mode prints its figures as key=value lines (see bench/README.md).
#include "BenchOptions.h"
#include "ChildProcessRun.h"
#include "DownloadRun.h"
#include "FileDigest.h"
#include "ResourceUsage.h"
#include "ResultWriter.h"
#include "ScaleRun.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
std::atomic<bool> stopRequested { false };

void requestStop(int)
{
    stopRequested.store(true);
}

void installStopHandler()
{
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

juce::StringArray readUrls(const BenchOptions& options)
{
    juce::StringArray urls(options.getWords());
    if (options.has("url-list"))
    {
        juce::StringArray lines;
        lines.addLines(juce::File(options.getText("url-list")).loadFileAsString());
        lines.removeEmptyStrings();
        urls.addArray(lines);
    }
    return urls;
}

int runDownload(const BenchOptions& options)
{
    DownloadRun::Options run;
    run.home = juce::File(options.getText("home"));
    run.outputFolder = juce::File(options.getText("out"));
    run.urls = readUrls(options);
    run.connectionsPerDownload = options.getNumber("connections", 10);
    run.concurrentDownloads = options.getNumber("concurrent", 3);
    run.rateLimit = options.getNumber("rate", -1);
    run.timeoutSeconds = options.getSeconds("timeout", 600);
    run.hashResults = options.getNumber("hash", 1) != 0;
    if (run.urls.isEmpty() || !options.has("home") || !options.has("out"))
    {
        std::fprintf(stderr, "download needs --home, --out and at least one URL\n");
        return 2;
    }

    installStopHandler();
    const juce::ScopedJuceInitialiser_GUI juce;
    return DownloadRun::run(run, stopRequested);
}

int runScale(const BenchOptions& options, bool fill)
{
    if (!options.has("home") || !options.has("count"))
    {
        std::fprintf(stderr, "scale needs --home and --count\n");
        return 2;
    }
    const juce::File home(options.getText("home"));
    const auto count = (int) options.getNumber("count", 0);
    const juce::ScopedJuceInitialiser_GUI juce;
    return fill ? ScaleRun::fill(home, count) : ScaleRun::measure(home, count, options.getSeconds("idle", 3));
}

int runExec(const BenchOptions& options)
{
    ChildProcessRun::Options run;
    run.command = options.getCommand();
    run.timeoutSeconds = options.getSeconds("timeout", 600);
    if (options.has("log"))
        run.log = juce::File(options.getText("log"));
    if (options.has("rate-window"))
    {
        run.rateWindowSeconds = options.getSeconds("rate-window", 30);
        run.ratePort = (int) options.getNumber("rate-port", 0);
        if (options.has("rate-trace"))
            run.rateTrace = juce::File(options.getText("rate-trace"));
    }
    if (run.command.isEmpty() || (run.rateWindowSeconds && run.ratePort <= 0))
    {
        std::fprintf(stderr, "exec needs a command after -- (and --rate-port with --rate-window)\n");
        return 2;
    }
    const auto result = ChildProcessRun::run(run);
    ChildProcessRun::report(result);
    return result.started ? 0 : 2;
}

int runSha256(const BenchOptions& options)
{
    int missing = 0;
    for (const auto& path : options.getWords())
    {
        const auto digest = FileDigest::sha256(juce::File(path));
        if (digest.isEmpty())
            ++missing;
        ResultWriter::write("file", digest + " " + path);
    }
    return missing == 0 ? 0 : 1;
}
// Makes a finished peer's output durable right after it exits, so that its "durable" time
// compares with kel's, whose run ends after its own final sync.
int runDatasync(const BenchOptions& options)
{
    const auto start = monotonicSeconds();
    int failures = 0;
    for (const auto& path : options.getWords())
    {
        const int descriptor = ::open(path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0 || ::fdatasync(descriptor) != 0)
            ++failures;
        if (descriptor >= 0)
            ::close(descriptor);
    }
    ResultWriter::write("datasync_seconds", monotonicSeconds() - start);
    return failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    const BenchOptions options(arguments, { "home", "out", "connections", "concurrent", "rate", "timeout", "url-list",
                                            "hash", "count", "idle", "rate-window", "rate-port", "rate-trace",
                                            "log" });
    if (!options.isValid())
    {
        std::fprintf(stderr, "kel_bench: %s\n", options.getError().toRawUTF8());
        return 2;
    }

    const auto& mode = options.getMode();
    if (mode == "download")
        return runDownload(options);
    if (mode == "scale-fill")
        return runScale(options, true);
    if (mode == "scale")
        return runScale(options, false);
    if (mode == "exec")
        return runExec(options);
    if (mode == "sha256")
        return runSha256(options);
    if (mode == "datasync")
        return runDatasync(options);

    std::fprintf(stderr, "kel_bench: unknown mode %s (download, scale-fill, scale, exec, sha256, datasync)\n",
                 mode.toRawUTF8());
    return 2;
}
