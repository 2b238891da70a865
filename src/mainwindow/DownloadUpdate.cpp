#include "DownloadUpdate.h"

#include "Languages.h"

DownloadUpdate::DownloadUpdate(const Updater::Info& info, SelfUpdate::Environment environment)
    : juce::ThreadWithProgressWindow(Languages::getInstance()->_get("Update_Downloading"), false, true,
                                     cancelWaitMilliseconds, Languages::getInstance()->_get("Button_Cancel")),
      update(info, std::move(environment))
{
    getAlertWindow()->addProgressBarComponent(progressFeed.shown);
    progressFeed.startTimer(progressFeedMilliseconds);
}

DownloadUpdate::~DownloadUpdate()
{
    stopThread(cancelWaitMilliseconds);
}

void DownloadUpdate::open(std::function<void()> onClosedToUse)
{
    onClosed = std::move(onClosedToUse);
    launchThread(juce::Thread::Priority::normal);
}

void DownloadUpdate::run()
{
    const auto result = update.run([this] { return threadShouldExit(); },
                                   [this](double progress) { progressFeed.latest = progress; });
    const juce::ScopedLock scopedLock(outcomeLock);
    outcome = result;
}

void DownloadUpdate::threadComplete(bool)
{
    progressFeed.stopTimer();
    // Last: the callback may delete this window.
    if (auto callback = std::move(onClosed))
        callback();
}

std::optional<SelfUpdate::Outcome> DownloadUpdate::getOutcome() const
{
    const juce::ScopedLock scopedLock(outcomeLock);
    return outcome;
}
