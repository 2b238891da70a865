#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The order in which the program brings its services up and takes them down, with every step,
// alert and quit injected: the application object passes the real ones, tests record them.
//
// Start-up never lets an exception out (the framework would end the process with the services
// half started): a failing step is logged and shown, nothing after it starts, and the program
// quits with status 1.
class AppLifecycle
{
public:
    struct Steps
    {
        // Start-up, in order.
        std::function<void()> installLogger;
        std::function<void()> installLookAndFeel;
        std::function<void()> registerLanguages;
        std::function<void()> initDb;
        std::function<bool()> setEncryptionKey;
        std::function<void()> initManager;
        std::function<void()> startListener;
        std::function<void()> createWindow;
        std::function<void()> showWindow; // the window exists when this is called

        // The key-store alert: true for Retry, false for Exit.
        std::function<bool()> askToRetryKeyStore;
        // The start-up error alert with its one Exit button.
        std::function<void(const juce::String& message)> showStartupError;
        std::function<void(int exitCode)> quit;

        // Shut-down, in order.
        std::function<void()> stopSingleInstanceServer;
        std::function<void()> closeToastsAndMenus;
        std::function<void()> deleteListener;
        std::function<void()> deleteWindow;
        std::function<void()> deleteManager;
        std::function<void()> deleteDb;
        std::function<void()> deleteViewSingletons;
        std::function<void()> deleteLanguages;
        std::function<void()> clearLookAndFeel;
        std::function<void()> clearLogger;
    };

    enum class StartResult
    {
        started,
        quitRequested,   // "/install"; status 0
        keyStoreRefused, // Exit in the key-store alert; status 1
        failed           // a step raised; the error was shown and the status is 1
    };

    explicit AppLifecycle(Steps steps);

    StartResult start(const juce::String& commandLine);

    // Every step, in an order that stops the outside-facing listener first and closes the database
    // only after the manager has saved its downloads. Each step deletes only what exists, so this
    // also runs after a start-up that ended early. Dispatches no messages.
    void shutdown();

    // For a program whose display has gone: the steps that save and close the services, in the
    // order shutdown() takes them, without one that would touch the display (toasts, menus,
    // windows, look-and-feel). Dispatches no messages.
    void shutdownWithoutDisplay();

    // A later launch: shows the window, or remembers to once start-up creates it.
    void anotherInstanceStarted();

    // The installer passes this; the program then quits before starting anything.
    static bool isInstallerLaunch(const juce::String& commandLine);

    // What the start-up alert says for an error raised by a step, in the user's language: a
    // database error names the database file and SQLite's reason.
    static juce::String describeStartupError(const std::exception& error);

private:
    StartResult startServices();
    static void call(const std::function<void()>& step);

    const Steps steps;
    bool windowCreated = false;
    bool showWhenCreated = false;
};
