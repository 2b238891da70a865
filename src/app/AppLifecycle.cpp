#include "AppLifecycle.h"

#include "Db.h"
#include "Languages.h"
#include "Utf8Text.h"

AppLifecycle::AppLifecycle(Steps stepsToUse) : steps(std::move(stepsToUse))
{
}

bool AppLifecycle::isInstallerLaunch(const juce::String& commandLine)
{
    return commandLine.startsWith("/install");
}

void AppLifecycle::call(const std::function<void()>& step)
{
    if (step)
        step();
}

AppLifecycle::StartResult AppLifecycle::start(const juce::String& commandLine)
{
    if (isInstallerLaunch(commandLine))
    {
        steps.quit(0);
        return StartResult::quitRequested;
    }

    call(steps.installLogger);
    juce::Logger::writeToLog("Starting Olvex Download Manager!");
    juce::Logger::writeToLog("Setting look and feel");
    call(steps.installLookAndFeel);

    try
    {
        return startServices();
    }
    catch (const std::exception& error)
    {
        const auto message = describeStartupError(error);
        juce::Logger::writeToLog("Start-up failed: " + message);
        steps.showStartupError(message);
    }
    catch (...)
    {
        juce::Logger::writeToLog("Start-up failed for an unknown reason");
        steps.showStartupError(Languages::getInstance()->_get("Error_Unknown"));
    }
    steps.quit(1);
    return StartResult::failed;
}

AppLifecycle::StartResult AppLifecycle::startServices()
{
    juce::Logger::writeToLog("Setting up languages");
    call(steps.registerLanguages);

    juce::Logger::writeToLog("Initialising DB");
    call(steps.initDb);

    while (! steps.setEncryptionKey())
    {
        if (! steps.askToRetryKeyStore())
        {
            // The program could not start: whatever started it learns so from the status.
            steps.quit(1);
            return StartResult::keyStoreRefused;
        }
    }

    juce::Logger::writeToLog("Starting download manager");
    call(steps.initManager);

    juce::Logger::writeToLog("Starting extension service");
    call(steps.startListener);

    call(steps.createWindow);
    windowCreated = true;
    if (showWhenCreated)
        call(steps.showWindow);
    return StartResult::started;
}

juce::String AppLifecycle::describeStartupError(const std::exception& error)
{
    auto* languages = Languages::getInstance();
    const auto reason = Utf8Text::fromCString(error.what());
    juce::File databaseFile;
    if (const auto* initError = dynamic_cast<const DbInitError*>(&error))
        databaseFile = initError->getFile();
    else if (dynamic_cast<const DbError*>(&error) != nullptr)
        databaseFile = Db::getDatabaseFile();
    else
        return languages->_get("Error_StartupFailed").replace("{0}", reason);

    return languages->_get("Error_DatabaseNotOpened")
        .replace("{0}", databaseFile.getFullPathName().quoted())
        .replace("{1}", reason);
}

void AppLifecycle::anotherInstanceStarted()
{
    if (windowCreated)
        call(steps.showWindow);
    else
        showWhenCreated = true;
}

void AppLifecycle::shutdown()
{
    call(steps.stopSingleInstanceServer);
    call(steps.closeToastsAndMenus);
    call(steps.deleteListener);
    call(steps.deleteWindow);
    call(steps.deleteManager);
    call(steps.deleteDb);
    call(steps.deleteViewSingletons);
    call(steps.deleteLanguages);
    call(steps.clearLookAndFeel);
    call(steps.clearLogger);
}

void AppLifecycle::shutdownWithoutDisplay()
{
    call(steps.stopSingleInstanceServer);
    call(steps.deleteListener);
    call(steps.deleteManager);
    call(steps.deleteDb);
}
