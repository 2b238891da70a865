#include "KelTaskbarComponent.h"

#include "BinaryData.h"
#include "KELWindow.h"
#include "Languages.h"
#include "TrayHost.h"
#include "TrayIcon.h"
#include "TrayMenu.h"
#include "WindowActivation.h"

KelTaskbarComponent::KelTaskbarComponent(KELWindow& ownerWindow, std::function<void()> quitFunction, TrayHost& host)
    : owner(ownerWindow), quit(std::move(quitFunction)),
      trayIcon(host.createIcon(loadIconImage(), Languages::getInstance()->_get("App_Title")))
{
    trayIcon->onPress = [this] { press(); };
    trayIcon->onDockingChanged = [this]
    {
        if (onDockingChanged)
            onDockingChanged();
    };
}

KelTaskbarComponent::~KelTaskbarComponent()
{
    stopTimer();
}

juce::Image KelTaskbarComponent::loadIconImage()
{
    return juce::ImageCache::getFromMemory(BinaryData::ShellTrayIcon_png, BinaryData::ShellTrayIcon_pngSize);
}

bool KelTaskbarComponent::isDocked()
{
    return trayIcon->isDocked();
}

bool KelTaskbarComponent::waitUntilDocked(int timeoutMilliseconds)
{
    return trayIcon->waitUntilDocked(timeoutMilliseconds);
}

void KelTaskbarComponent::press()
{
    // One menu at a time: a second press (a double click) while it is open or about to open
    // would stack another one on top.
    if (isTimerRunning() || (openMenu != nullptr && openMenu->isCurrentlyModal(false)))
        return;
    WindowActivation::activate(owner);
    startTimer(menuDelayMilliseconds);
}

void KelTaskbarComponent::timerCallback()
{
    stopTimer();
    auto& modalComponents = *juce::ModalComponentManager::getInstance();
    const int modalBefore = modalComponents.getNumModalComponents();
    TrayMenu::build().showMenuAsync(juce::PopupMenu::Options(),
                                    [this, stillAlive = std::weak_ptr<bool>(alive)](int result)
                                    {
                                        if (! stillAlive.expired())
                                            menuClosed(result);
                                    });
    // The menu just shown is the newest modal component.
    if (modalComponents.getNumModalComponents() > modalBefore)
        openMenu = modalComponents.getModalComponent(0);
    focusMenuUnlessTheWindowHasTheFocus();
}

void KelTaskbarComponent::focusMenuUnlessTheWindowHasTheFocus()
{
    // The framework closes a menu within a moment whenever no window of the program holds the
    // keyboard focus, taking that for the user having switched to another program. A hidden or
    // unfocused window leaves the focus elsewhere, so the menu takes it itself, as desktop menus
    // do: it then closes once the user clicks into another program, and not before.
    if (owner.isVisible() && juce::Process::isForegroundProcess())
        return;
    if (auto* peer = openMenu != nullptr ? openMenu->getPeer() : nullptr)
        peer->grabFocus();
}

void KelTaskbarComponent::menuClosed(int result)
{
    openMenu = nullptr;
    TrayMenu::perform(result, owner, quit);
}
