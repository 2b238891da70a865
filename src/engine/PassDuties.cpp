#include "PassDuties.h"

#include "EngineLog.h"
#include "Utf8Text.h"

PassDuties::PassDuties(Steps managerSteps, PassPacer& passPacer, DownloadStopper& downloadStopper,
                       std::shared_ptr<SpeedLimit> limit, std::function<int()> limitSetting)
    : steps(std::move(managerSteps)),
      pacer(passPacer),
      stopper(downloadStopper),
      globalSpeedLimit(std::move(limit)),
      speedLimitSetting(std::move(limitSetting))
{
}

void PassDuties::pass()
{
    guarded("update check", steps.runRequestedUpdateCheck);
    if (pacer.isTickDue())
    {
        // A quiet list has nothing to stop, start or save; the walks of the tick are skipped.
        const bool quiet = pacer.surveyForTick() == PassPacer::ListActivity::quiet;
        if (!quiet || steps.hasQueuedWork() || !steps.hasMainQueue())
            tick();
        pacer.tickDone();
    }
    guarded("resets", steps.carryOutResets);
    guarded("removals", steps.carryOutRemovals);
    guarded("speed limit", [this] { globalSpeedLimit->setLimit(speedLimitSetting()); });
}

void PassDuties::tick()
{
    guarded("main queue", steps.restoreMainQueue);
    guarded("stopping", steps.stopWhatShouldNotRun);
    guarded("limit", steps.enforceConcurrencyLimit);
    if (!steps.isExiting())
        guarded("starting", steps.startOneDownload);
    guarded("periodic save", [this] {
        if (pacer.takeDueSave())
            steps.saveDownloads(true);
    });
    guarded("row deletes", steps.retryRowDeletes);
}

void PassDuties::shutDown()
{
    // Every running download is asked at once, so they stop in parallel within one bound. Only
    // this thread starts downloads, so one that is not running now stays stopped: it needs no
    // stop request, no wait and no log line.
    for (auto* download : stopper.stopTogether(steps.listedDownloads(), "Shutting down"))
        EngineLog::write("Download " + download->getId() + " did not stop within "
                         + juce::String(stopper.getStopMilliseconds()) + " ms");

    guarded("row deletes", steps.retryRowDeletes);
    guarded("final save", [this] { steps.saveDownloads(false); });
    EngineLog::write("Manager shutting down");
}

void PassDuties::guarded(const char* step, const std::function<void()>& work)
{
    // The thread must outlive every failure of a step: the next pass tries again.
    try
    {
        work();
    }
    catch (const std::exception& e)
    {
        EngineLog::write(juce::String("Manager (") + step + "): " + Utf8Text::fromCString(e.what()));
    }
    catch (...)
    {
        EngineLog::write(juce::String("Manager (") + step + "): unknown error");
    }
}
