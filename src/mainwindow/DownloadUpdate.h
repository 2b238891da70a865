#pragma once

#include "SelfUpdate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <optional>

// The self-update's window: a progress bar and a Cancel button over a thread that runs the
// SelfUpdate. When the installer is in and checked, it is opened and the program asked to quit
// through its normal shut-down (both given in the environment); otherwise the window closes and
// the program runs on. The opener and the quit requester are called on the window's thread, so
// they must be safe there.
//
// The window runs without a nested message loop of its own: a quit, from the update itself, the
// tray or a signal, ends the program's one loop and its shut-down destroys the window, which
// stops the download.
class DownloadUpdate : public juce::ThreadWithProgressWindow
{
public:
    // How long the window waits for its thread after Cancel or when destroyed; a stopped download
    // ends well within it.
    static constexpr int cancelWaitMilliseconds = 120000;

    // info is copied: the caller's may be gone before the thread runs.
    DownloadUpdate(const Updater::Info& info, SelfUpdate::Environment environment);
    ~DownloadUpdate() override;

    // Shows the window, starts the download and returns at once. onClosed is called on the
    // message thread once the window has closed (finished, failed or cancelled); it may destroy
    // this object.
    void open(std::function<void()> onClosed);

    void run() override;
    void threadComplete(bool userPressedCancel) override;

    // How the last run ended; empty before a run has ended.
    std::optional<SelfUpdate::Outcome> getOutcome() const;

private:
    // Copies the worker's latest progress into the value the progress bar reads, on the message
    // thread. The base class's own progress value is a plain double that the worker would write
    // while the bar reads it, so it is not used.
    struct ProgressFeed : juce::Timer
    {
        void timerCallback() override { shown = latest; }

        std::atomic<double> latest { 0.0 };
        double shown = 0.0;
    };

    static constexpr int progressFeedMilliseconds = 50;

    SelfUpdate update;
    ProgressFeed progressFeed;
    std::function<void()> onClosed;
    mutable juce::CriticalSection outcomeLock;
    std::optional<SelfUpdate::Outcome> outcome;
};
