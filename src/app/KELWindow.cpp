#include "KELWindow.h"

#include "Languages.h"

#include "Db.h"
#include "ErrorNotice.h"
#include "KelTaskbarComponent.h"
#include "MinimisedStart.h"
#include "ProcessType.h"
#include "Settings.h"
#include "TrayHost.h"
#include "WindowActivation.h"

namespace
{
void quitRunningApplication()
{
    if (auto* application = juce::JUCEApplication::getInstance())
        application->systemRequestedQuit();
}
}

KELWindow::KELWindow(const juce::String& name, const ContentFactory& createContent)
    : KELWindow(name, createContent, Environment())
{
}

KELWindow::KELWindow(const juce::String& name, const ContentFactory& createContent, Environment environment)
    : juce::DocumentWindow(name, juce::Colour(backgroundColour), juce::DocumentWindow::allButtons, true),
      geometrySettle([this] { storeGeometry(); }),
      processType(environment.processType != nullptr ? *environment.processType : ProcessType::system()),
      trayHost(environment.trayHost != nullptr ? *environment.trayHost : TrayHost::system()),
      quit(environment.quit ? environment.quit : quitRunningApplication)
{
    setUsingNativeTitleBar(false);
    // The title bar's final height first, so the window fits the content exactly.
    setTitleBarHeight(titleBarHeight);
    if (createContent)
        setContentOwned(createContent(*this).release(), true);
    centreWithSize(getWidth(), getHeight());
    setResizable(true, false);

    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true);
    setOpaque(false);

    // Last of the window's settings: changing the title-bar buttons re-creates the native window,
    // which would forget a minimised start.
    applyStartupVisibility();

    if (trayHost.isPresent())
        createTaskbarIcon();

    const auto state = Settings::getString("window_state");
    if (state.isNotEmpty())
        restoreWindowStateFromString(state);

    initialised = true;
}

KELWindow::~KELWindow()
{
    geometrySettle.flush();
    taskbarComponent.reset();
    clearContentComponent();
}

void KELWindow::applyStartupVisibility()
{
    if (Settings::getInt("hide_main_window_on_startup") == 0)
    {
        setVisible(true);
        return;
    }

    if (trayHost.isPresent())
    {
        processType.showAsRegularApplication(false);
        lastVisible = false;
        return;
    }

    // Without a tray a hidden window could never be reached again.
    // Showing a window normally raises and activates it, which the window manager takes as a
    // request to restore it; a minimised start must not do that.
    MinimisedStart::request(*this);
    startingMinimised = true;
    setVisible(true);
    startingMinimised = false;
    setMinimised(true);
}

void KELWindow::createTaskbarIcon()
{
    if (taskbarComponent == nullptr)
        taskbarComponent = std::make_unique<KelTaskbarComponent>(*this, quit);
}

void KELWindow::showAndActivate()
{
    WindowActivation::showAndActivate(*this);
}

bool KELWindow::keyPressed(const juce::KeyPress& key)
{
    // Command is Ctrl on Linux.
    if (key == juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0))
    {
        quit();
        return true;
    }
    return juce::DocumentWindow::keyPressed(key);
}

void KELWindow::visibilityChanged()
{
    if (! startingMinimised)
        juce::DocumentWindow::visibilityChanged();
    // A hidden window may never be shown again before the program ends.
    if (! isVisible())
        geometrySettle.flush();
    if (isVisible() == lastVisible)
        return;
    lastVisible = isVisible();
    processType.showAsRegularApplication(lastVisible);
}

void KELWindow::resized()
{
    juce::DocumentWindow::resized();
    geometryChanged();
}

void KELWindow::moved()
{
    juce::DocumentWindow::moved();
    geometryChanged();
}

juce::BorderSize<int> KELWindow::getBorderThickness()
{
    return juce::BorderSize<int>(borderThickness);
}

void KELWindow::closeButtonPressed()
{
    // The tray is asked again at every close: one that started after the program gets its icon now,
    // and one that has gone away must not take the only way back to a hidden window with it (its
    // docked icon would also turn into a stray top-level window).
    if (! trayHost.isPresent())
    {
        taskbarComponent.reset();
        setMinimised(true);
        return;
    }

    createTaskbarIcon();
    setVisible(false);
}

// A move or resize reports every step; the geometry is written once the steps have stopped.
void KELWindow::geometryChanged()
{
    if (! isVisible() || ! initialised)
        return;
    settledGeometry = getWindowStateAsString();
    geometrySettle.changed();
}

void KELWindow::storeGeometry()
{
    if (settledGeometry == Settings::getString("window_state"))
        return;

    try
    {
        Settings::set("window_state", settledGeometry);
    }
    catch (const DbError& error)
    {
        // Report without blocking, and only once: every later move or resize would fail the
        // same way.
        if (geometryErrorShown)
            return;
        geometryErrorShown = true;
        ErrorNotice::show(Languages::getInstance()->_get("Error_WindowStateNotSaved")
                              .replace("{0}", Db::getDatabaseFile().getFullPathName().quoted() + ": "
                                                  + juce::String::fromUTF8(error.what())));
    }
}
