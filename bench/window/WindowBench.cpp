// kel_bench_window: probes a program's window on the bench's private X display.
//
//   kel_bench_window keys --x X --y Y --width W --height H [--keys a,BackSpace,...] [--timeout S]
//                         [--interval-ms N]
//   kel_bench_window silent-clipboard --seconds S
//   kel_bench_window file-access --folder DIR --file NAME --seconds S
//
// Every mode prints its figures as key=value lines (see bench/README.md, scenario 6).
#include "BenchOptions.h"
#include "FileAccessCounter.h"
#include "KeyLatency.h"
#include "ResultWriter.h"
#include "SilentClipboardOwner.h"

#include <algorithm>
#include <cstdio>

namespace
{
int runKeys(const BenchOptions& options)
{
    KeyLatency::Area area;
    area.x = (int) options.getNumber("x", 0);
    area.y = (int) options.getNumber("y", 0);
    area.width = (int) options.getNumber("width", 0);
    area.height = (int) options.getNumber("height", 0);
    KeyLatency latency(area);
    if (! latency.isOpen() || area.width <= 0 || area.height <= 0)
    {
        std::fprintf(stderr, "keys needs a display and an area (--x --y --width --height)\n");
        return 2;
    }

    std::vector<std::string> keys;
    for (const auto& key : juce::StringArray::fromTokens(options.getText("keys", "a,BackSpace"), ",", {}))
        keys.push_back(key.toStdString());
    latency.run(keys, options.getSeconds("timeout", 60), (int) options.getNumber("interval-ms", 50));

    auto times = latency.getTimes();
    ResultWriter::write("key_first_ms", times.empty() ? 0.0 : times.front());
    std::sort(times.begin(), times.end());
    ResultWriter::write("key_count", (int) times.size());
    ResultWriter::write("key_median_ms", times.empty() ? 0.0 : times[times.size() / 2]);
    ResultWriter::write("key_max_ms", times.empty() ? 0.0 : times.back());
    ResultWriter::write("key_unseen", latency.getUnseen());
    return 0;
}

int runSilentClipboard(const BenchOptions& options)
{
    SilentClipboardOwner owner;
    if (! owner.owns())
    {
        std::fprintf(stderr, "silent-clipboard could not take the clipboard\n");
        return 2;
    }
    ResultWriter::write("clipboard_owned", 1);
    std::fflush(stdout);
    owner.hold(options.getSeconds("seconds", 60));
    return 0;
}

int runFileAccess(const BenchOptions& options)
{
    FileAccessCounter counter(options.getText("folder").toStdString());
    if (! counter.isWatching())
    {
        std::fprintf(stderr, "file-access cannot watch %s\n", options.getText("folder").toRawUTF8());
        return 2;
    }
    ResultWriter::write("watching", 1);
    std::fflush(stdout);
    counter.count(options.getSeconds("seconds", 10), options.getText("file").toStdString());
    ResultWriter::write("file_opens", counter.getOpens());
    ResultWriter::write("file_writes_closed", counter.getWritesClosed());
    ResultWriter::write("file_modifications", counter.getModifications());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    const BenchOptions options(arguments, { "x", "y", "width", "height", "keys", "timeout", "interval-ms", "seconds",
                                            "folder", "file" });
    if (! options.isValid())
    {
        std::fprintf(stderr, "kel_bench_window: %s\n", options.getError().toRawUTF8());
        return 2;
    }

    const auto& mode = options.getMode();
    if (mode == "keys")
        return runKeys(options);
    if (mode == "silent-clipboard")
        return runSilentClipboard(options);
    if (mode == "file-access")
        return runFileAccess(options);
    std::fprintf(stderr, "kel_bench_window: unknown mode %s (keys, silent-clipboard, file-access)\n", mode.toRawUTF8());
    return 2;
}
