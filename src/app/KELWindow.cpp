#include "KELWindow.h"

#include "Languages.h"
#include "Utf8Text.h"

#include "Db.h"
#include "ErrorNotice.h"
#include "KelTaskbarComponent.h"
#include "MinimisedStart.h"
#include "ProcessType.h"
#include "QuitShortcut.h"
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
    quitShortcut = std::make_unique<QuitShortcut>(quit);

    // Before the start-up visibility, which depends on whether the icon docks.
    taskbarComponent = std::make_unique<KelTaskbarComponent>(
        *this, quit,
        environment.trayHost != nullptr ? *environment.trayHost : TrayHost::system());
    taskbarComponent->onDockingChanged = [this] { trayDockingChanged(); };

    // Last of the window's settings: changing the title-bar buttons re-creates the native window,
    // which would forget a minimised start.
    applyStartupVisibility();
    updateCloseButtonTooltip();

    const auto state = Settings::getString("window_state");
    if (state.isNotEmpty())
        restoreWindowStateFromString(state);

    initialised = true;
}

KELWindow::~KELWindow()
{
    geometrySettle.flush();
    quitShortcut.reset();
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

    // A host usually docks the icon a moment after it was created; without a docked icon a hidden
    // window could never be reached again.
    if (taskbarComponent->waitUntilDocked(dockingWaitAtStartMilliseconds))
    {
        processType.showAsRegularApplication(false);
        lastVisible = false;
        return;
    }

    startMinimised();
}

void KELWindow::startMinimised()
{
    // Showing a window normally raises and activates it, which the window manager takes as a
    // request to restore it; a minimised start must not do that.
    MinimisedStart::request(*this);
    startingMinimised = true;
    setVisible(true);
    startingMinimised = false;
    setMinimised(true);
}

bool KELWindow::canHide()
{
    return taskbarComponent != nullptr && taskbarComponent->isDocked();
}

void KELWindow::trayDockingChanged()
{
    updateCloseButtonTooltip();
    // The icon was the only way back to a hidden window: without it the window stays in reach.
    if (initialised && ! isVisible() && ! canHide())
        startMinimised();
}

void KELWindow::updateCloseButtonTooltip()
{
    if (auto* button = getCloseButton())
        button->setTooltip(Languages::getInstance()->_get(canHide() ? "Window_HideWindow" : "Window_Minimize"));
}

void KELWindow::showAndActivate()
{
    WindowActivation::showAndActivate(*this);
}

bool KELWindow::keyPressed(const juce::KeyPress& key)
{
    if (QuitShortcut::isQuitKey(key))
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
    // Asked at every press: the host may have come or gone since, and a hidden window is reachable
    // only through an icon the user can see.
    if (canHide())
        setVisible(false);
    else
        setMinimised(true);
    updateCloseButtonTooltip();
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
                                                  + Utf8Text::fromCString(error.what())));
    }
}
