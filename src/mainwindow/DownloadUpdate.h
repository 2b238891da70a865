#pragma once

#include "SelfUpdate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

// The self-update's window: a progress bar and a Cancel button over a thread that runs the
// SelfUpdate. When the installer is in and checked, it is opened and the program asked to quit
// through its normal shut-down (both given in the environment); otherwise the window closes and
// the program runs on. The opener and the quit requester are called on the window's thread, so
// they must be safe there (JUCEApplication::quit and the desktop opener are).
class DownloadUpdate : public juce::ThreadWithProgressWindow
{
public:
    // How long the window waits for its thread after Cancel; a cancelled download stops well
    // within it.
    static constexpr int cancelWaitMilliseconds = 120000;

    // info is copied: the caller's may be gone before the thread runs.
    DownloadUpdate(const Updater::Info& info, SelfUpdate::Environment environment);
    ~DownloadUpdate() override;

    void run() override;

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
    mutable juce::CriticalSection outcomeLock;
    std::optional<SelfUpdate::Outcome> outcome;
};
