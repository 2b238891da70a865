#pragma once

#include "AppLifecycle.h"
#include "AppWiring.h"
#include "DarkLookAndFeel.h"
#include "KELWindow.h"
#include "KelLogger.h"
#include "MessageLoopQuit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SingleInstanceGuard;
class TerminationSignals;

// The application object: keeps the program to one instance per user, brings the services up and
// down in their fixed order and owns the look-and-feel, the log and the main window.
class KelApplication : public juce::JUCEApplication
{
public:
    explicit KelApplication(AppWiring wiring);
    ~KelApplication() override;

    const juce::String getApplicationName() override { return "kel"; }
    const juce::String getApplicationVersion() override;

    // JUCE cannot hand a command line to a running instance on Linux, so the shell's own guard
    // does it (see initialise) and the framework's check stays out of the way.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

private:
    AppLifecycle::Steps makeSteps();
    bool claimSingleInstance(const juce::String& commandLine);
    void quitWithStatus(int exitCode);

    DarkLookAndFeel lookAndFeel;
    KelLogger logger;
    std::unique_ptr<KELWindow> mainWindow;

    const AppWiring wiring;
    // Held until the application object is destroyed, after shut-down, so that a new instance
    // never opens the database before this one has closed it.
    std::unique_ptr<SingleInstanceGuard> instanceGuard;
    // Kept through shut-down: a second SIGTERM or SIGHUP while the manager saves the downloads is
    // then absorbed instead of killing the process half-way.
    std::unique_ptr<TerminationSignals> terminationSignals;
    // Every way out (the tray's Exit, Ctrl+Q, a signal, a failed start) ends the loop through it.
    MessageLoopQuit loopQuit;
    AppLifecycle lifecycle;
};
