#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two alerts start-up may show before the main window exists.
class StartupAlerts
{
public:
    // "Retry" (Return) returns 1, "Exit" (Escape) returns 0. Always on top, no icon.
    static std::unique_ptr<juce::AlertWindow> createKeyStoreAlert();

    // The reason start-up failed, with one "Exit" button (Return or Escape).
    static std::unique_ptr<juce::AlertWindow> createStartupErrorAlert(const juce::String& message);

    // Run the alert in a modal loop: true for Retry.
    static bool askToRetryKeyStore();
    static void showStartupError(const juce::String& message);

    StartupAlerts() = delete;
};
