#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two alerts start-up may show before the main window exists.
class StartupAlerts
{
public:
    // The database key could not be read from or stored in keyFile. "Retry" (Return) returns 1,
    // "Exit" (Escape) returns 0. Always on top, no icon.
    static std::unique_ptr<juce::AlertWindow> createKeyStoreAlert(const juce::File& keyFile);
    // What that alert says: the file and what to check.
    static juce::String describeKeyStoreFailure(const juce::File& keyFile);

    // The reason start-up failed, with one "Exit" button (Return or Escape).
    static std::unique_ptr<juce::AlertWindow> createStartupErrorAlert(const juce::String& message);

    // Run the alert in a modal loop: true for Retry. The key-store alert is for the program's key
    // file, which the log names too.
    static bool askToRetryKeyStore();
    static void showStartupError(const juce::String& message);

    StartupAlerts() = delete;
};
