#include "KelApplication.h"

#include "KelVersion.h"
#include "ProgramServices.h"
#include "SingleInstanceGuard.h"
#include "StartupAlerts.h"
#include "SystemClipboardText.h"
#include "SystemNotification.h"
#include "TerminationSignals.h"
#include "X11ConnectionLoss.h"

#include <iostream>

KelApplication::KelApplication(AppWiring wiringToUse)
    : logger([](const juce::String& text) { SystemClipboardText().setText(text); }),
      wiring(std::move(wiringToUse)),
      lifecycle(makeSteps())
{
}

KelApplication::~KelApplication()
{
    mainWindow.reset();
}

const juce::String KelApplication::getApplicationVersion()
{
    return juce::String(kel::currentVersion);
}

AppLifecycle::Steps KelApplication::makeSteps()
{
    auto steps = ProgramServices::serviceSteps();
    steps.installLogger = [this] { juce::Logger::setCurrentLogger(&logger); };
    steps.installLookAndFeel = [this] { juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); };
    steps.createWindow = [this] {
        // After the framework has opened its display connection, which installs a handler of its
        // own, and before any window can be seen.
        juce::Desktop::getInstance().getDisplays();
        X11ConnectionLoss::install([this] { lifecycle.shutdownWithoutDisplay(); });
        mainWindow = std::make_unique<KELWindow>(getApplicationName(), wiring.createContent);
    };
    steps.showWindow = [this] {
        if (mainWindow != nullptr)
            mainWindow->showAndActivate();
    };
    steps.askToRetryKeyStore = [] { return StartupAlerts::askToRetryKeyStore(); };
    steps.showStartupError = [](const juce::String& message) { StartupAlerts::showStartupError(message); };
    steps.quit = [this](int exitCode) { quitWithStatus(exitCode); };

    steps.stopSingleInstanceServer = [this] {
        if (instanceGuard != nullptr)
            instanceGuard->stopServer();
    };
    steps.closeToastsAndMenus = [] {
        SystemNotification::closeAll();
        juce::PopupMenu::dismissAllActiveMenus();
    };
    steps.deleteWindow = [this] { mainWindow.reset(); };
    steps.deleteViewSingletons = [this] {
        if (wiring.deleteViewSingletons)
            wiring.deleteViewSingletons();
    };
    steps.clearLookAndFeel = [] { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); };
    steps.clearLogger = [] { juce::Logger::setCurrentLogger(nullptr); };
    return steps;
}

void KelApplication::initialise(const juce::String& commandLine)
{
    if (! claimSingleInstance(commandLine))
        return;

    // Absorbed to the very end: the framework's own clean-up and the exit still follow the
    // application object, and a late SIGTERM there would turn a clean exit into a kill.
    terminationSignals = std::make_unique<TerminationSignals>([this] { systemRequestedQuit(); },
                                                              TerminationSignals::Afterwards::absorbed);
    lifecycle.start(commandLine);
}

bool KelApplication::claimSingleInstance(const juce::String& commandLine)
{
    instanceGuard = std::make_unique<SingleInstanceGuard>(SingleInstanceGuard::defaultFolder());
    switch (instanceGuard->claim(commandLine))
    {
        case SingleInstanceGuard::Outcome::primary:
            instanceGuard->startServer([this](const juce::String& received) { anotherInstanceStarted(received); });
            return true;
        case SingleInstanceGuard::Outcome::handedOver:
            quitWithStatus(0);
            return false;
        case SingleInstanceGuard::Outcome::failed:
        default:
            std::cerr << instanceGuard->getError() << std::endl;
            quitWithStatus(1);
            return false;
    }
}

void KelApplication::shutdown()
{
    lifecycle.shutdown();
}

void KelApplication::anotherInstanceStarted(const juce::String&)
{
    lifecycle.anotherInstanceStarted();
}

void KelApplication::systemRequestedQuit()
{
    loopQuit.request();
}

void KelApplication::quitWithStatus(int exitCode)
{
    setApplicationReturnValue(exitCode);
    loopQuit.request();
}
