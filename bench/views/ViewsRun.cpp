#include "ViewsRun.h"

#include "BenchHome.h"
#include "ResourceUsage.h"
#include "ResultWriter.h"
#include "ViewsSeed.h"

#include "DarkLookAndFeel.h"
#include "Db.h"
#include "DownloadList.h"
#include "DownloadTable.h"
#include "EmbeddedLanguagePacks.h"
#include "Manager.h"
#include "Settings.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <set>
#include <memory>
#include <vector>

namespace
{
// This thread's CPU time in seconds: on a shared machine it leaves out the time the thread
// waited for a core, which wall time counts.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec / 1e9;
}

// Medians of rounds timed calls of work, in milliseconds; prepare runs before each call,
// outside the timing.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

Timing medianMilliseconds(int rounds, const std::function<void()>& work, const std::function<void()>& prepare = {})
{
    std::vector<double> walls, cpus;
    for (int round = 0; round < rounds; ++round)
    {
        if (prepare)
            prepare();
        const auto cpuStart = threadCpuSeconds();
        const auto start = monotonicSeconds();
        work();
        walls.push_back((monotonicSeconds() - start) * 1000.0);
        cpus.push_back((threadCpuSeconds() - cpuStart) * 1000.0);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return { walls[walls.size() / 2], cpus[cpus.size() / 2] };
}

bool seed(const ViewsRun::Options& options, juce::String& error)
{
    try
    {
        auto& db = *Db::getInstance();
        QueueInfo pausedQueue;
        pausedQueue.id = ViewsSeed::pausedQueueId;
        pausedQueue.name = "Paused queue";
        pausedQueue.paused = true;
        pausedQueue.maxDownloadRate = -1;
        db.insertQueueWithId(pausedQueue);

        const auto downloads = ViewsSeed::makeDownloads(options.count, options.home.getChildFile("Downloads"));
        db.setDownloads(downloads);
        // Nothing may start: the rows keep their statuses for the whole run.
        Settings::set("max_concurrent_downloads", "0");
    }
    catch (const std::exception& e)
    {
        error = juce::String::fromUTF8(e.what());
        return false;
    }
    return true;
}

// Stands where the main window's body would: both views inside, one shown.
struct ViewHost
{
    ViewHost(Manager& manager, int width, int height) : table(manager), list(manager)
    {
        for (juce::Component* view : { (juce::Component*) &table, (juce::Component*) &list })
        {
            parent.addChildComponent(view);
            view->setBounds(0, 0, width, height);
        }
        parent.setSize(width, height);
        // Ticks are driven by hand.
        table.stopTimer();
        list.stopTimer();
    }

    void show(juce::Component& view)
    {
        table.setVisible(&view == &table);
        list.setVisible(&view == &list);
    }

    juce::Component parent;
    DownloadTable table;
    DownloadList list;
};

struct ViewFigures
{
    Timing shownTick;
    Timing shownTickSearching;
    Timing hiddenTick;
    Timing selectedStatusAll;
    Timing repaint;
    Timing filterChangeScattered;
    Timing tickScattered;
    Timing tickRowsMoved;
};

template <typename View>
ViewFigures measureView(View& view, juce::Component& other, ViewHost& host, Manager& manager, int rounds,
                        int width, int height, const juce::File& pictureFile)
{
    ViewFigures figures;
    const auto select = [&view](int first, int last) { view.selectRangeOfRows(first, last, true); };

    // Shown, two rows selected, as while the user works.
    host.show(view);
    view.searchText = {};
    view.updateFilteredResults();
    view.selectListRow(3, true, true);
    view.selectListRow(8, true, false);
    figures.shownTick = medianMilliseconds(rounds, [&view] { view.timerCallback(); });

    view.searchText = ViewsSeed::halfSearchText;
    view.updateFilteredResults();
    figures.shownTickSearching = medianMilliseconds(rounds, [&view] { view.timerCallback(); });
    view.searchText = {};
    view.updateFilteredResults();

    // The row source is the manager's read with the first row left out on every other read:
    // every shown row moves, as when a download at the top is removed.
    bool dropFirst = false;
    view.setRowSource([&manager, &dropFirst] {
        auto rows = manager.getDownloadSummaries();
        if (dropFirst && ! rows.isEmpty())
            rows.remove(0);
        dropFirst = ! dropFirst;
        return rows;
    });
    figures.tickRowsMoved = medianMilliseconds(rounds, [&view] { view.timerCallback(); });
    view.setRowSource([&manager] { return manager.getDownloadSummaries(); });
    view.refresh();

    // Hidden: the other view is shown.
    host.show(other);
    figures.hiddenTick = medianMilliseconds(rounds, [&view] { view.timerCallback(); });
    host.show(view);
    view.refresh();

    const int rows = view.getNumShownRows();
    select(0, rows - 1);
    figures.selectedStatusAll = medianMilliseconds(rounds, [&view] {
        const auto status = view.getSelectedStatus();
        juce::ignoreUnused(status);
    });

    // A full selection, then a filter leaving every other row: 5,000 selected rows scattered.
    const auto selectAllUnfiltered = [&view, &select] {
        view.searchText = {};
        view.updateFilteredResults();
        select(0, view.getNumShownRows() - 1);
        view.searchText = ViewsSeed::halfSearchText;
    };
    figures.filterChangeScattered = medianMilliseconds(rounds, [&view] { view.updateFilteredResults(); },
                                                       selectAllUnfiltered);
    figures.tickScattered = medianMilliseconds(rounds, [&view] { view.timerCallback(); });

    // Painting: every kind of row, with running ones, two selected, from the top.
    view.searchText = {};
    const auto paintedRows = ViewsSeed::withSomeRunning(manager.getDownloadSummaries());
    view.setRowSource([paintedRows] { return paintedRows; });
    view.refresh();
    view.selectListRow(3, true, true);
    view.selectListRow(8, true, false);
    view.scrollToEnsureRowIsOnscreen(0);
    juce::Image image(juce::Image::ARGB, width, height, true);
    figures.repaint = medianMilliseconds(rounds, [&view, &image] {
        juce::Graphics g(image);
        view.paintEntireComponent(g, true);
    });
    if (pictureFile != juce::File())
    {
        pictureFile.deleteFile();
        juce::FileOutputStream out(pictureFile);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    view.setRowSource([&manager] { return manager.getDownloadSummaries(); });
    view.deselectAllRows();
    return figures;
}

void write(const juce::String& key, const Timing& timing)
{
    ResultWriter::write(key + "_ms", timing.wall);
    ResultWriter::write(key + "_cpu_ms", timing.cpu);
}

void writeFigures(const juce::String& prefix, const ViewFigures& figures)
{
    write(prefix + "_shown_tick", figures.shownTick);
    write(prefix + "_shown_tick_search", figures.shownTickSearching);
    write(prefix + "_tick_rows_moved", figures.tickRowsMoved);
    write(prefix + "_hidden_tick", figures.hiddenTick);
    write(prefix + "_selected_status_all", figures.selectedStatusAll);
    write(prefix + "_filter_change_scattered", figures.filterChangeScattered);
    write(prefix + "_tick_scattered", figures.tickScattered);
    write(prefix + "_repaint", figures.repaint);
}
}

int ViewsRun::run(const Options& options)
{
    juce::String error;
    if (! BenchHome::open(options.home, error) || ! seed(options, error))
    {
        ResultWriter::write("error", error);
        return 2;
    }

    EmbeddedLanguagePacks::registerAll();
    DarkLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);

    Manager::Environment environment;
    environment.checkForUpdates = false;
    auto manager = std::make_unique<Manager>(environment);
    manager->init();

    int loaded = 0;
    const auto summaryRead = medianMilliseconds(options.rounds, [&manager, &loaded] {
        loaded = manager->getDownloadSummaries().size();
    });
    const auto fullRead = medianMilliseconds(options.rounds, [&manager] {
        const auto statuses = manager->getDownloadsWithStatus();
        juce::ignoreUnused(statuses);
    });

    int statusKinds = 0;
    {
        std::set<int> kinds;
        for (const auto& row : manager->getDownloadSummaries())
            kinds.insert(row.status);
        statusKinds = (int) kinds.size();
    }

    ViewFigures tableFigures, listFigures;
    {
        ViewHost host(*manager, options.width, options.height);
        const auto picture = [&options](const char* name) {
            return options.pictureFolder == juce::File() ? juce::File() : options.pictureFolder.getChildFile(name);
        };
        tableFigures = measureView(host.table, host.list, host, *manager, options.rounds, options.width,
                                   options.height, picture("views-table.png"));
        listFigures = measureView(host.list, host.table, host, *manager, options.rounds, options.width,
                                  options.height, picture("views-list.png"));
    }

    manager.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    BenchHome::close();

    ResultWriter::write("downloads", loaded);
    ResultWriter::write("status_kinds", statusKinds);
    ResultWriter::write("rounds", options.rounds);
    write("summary_read", summaryRead);
    write("full_status_read", fullRead);
    writeFigures("table", tableFigures);
    writeFigures("list", listFigures);
    return loaded == options.count ? 0 : 1;
}
