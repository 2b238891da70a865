#include "KelTaskbarComponent.h"

#include "BinaryData.h"
#include "KELWindow.h"
#include "Languages.h"
#include "TrayHost.h"
#include "TrayIcon.h"
#include "TrayMenu.h"
#include "WindowActivation.h"

namespace
{
juce::ModifierKeys::Flags buttonFlag(int button)
{
    switch (button)
    {
        case 2: return juce::ModifierKeys::middleButtonModifier;
        case 3: return juce::ModifierKeys::rightButtonModifier;
        default: return juce::ModifierKeys::leftButtonModifier;
    }
}
}

KelTaskbarComponent::KelTaskbarComponent(KELWindow& ownerWindow, std::function<void()> quitFunction, TrayHost& host)
    : owner(ownerWindow), quit(std::move(quitFunction)),
      trayIcon(host.createIcon(loadIconImage(), Languages::getInstance()->_get("App_Title")))
{
    trayIcon->onPress = [this](const TrayIcon::Press& press) { pressed(press.button, press.screenPosition); };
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

void KelTaskbarComponent::pressed(int button, juce::Point<int> screenPosition)
{
    const auto now = juce::Time::getCurrentTime();
    const auto position = screenPosition.toFloat();
    mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                               juce::ModifierKeys(buttonFlag(button)), juce::MouseInputSource::defaultPressure,
                               0.0f, 0.0f, 0.0f, 0.0f, this, this, now, position, now, 1, false));
}

void KelTaskbarComponent::mouseDown(const juce::MouseEvent&)
{
    WindowActivation::activate(owner);
    startTimer(menuDelayMilliseconds);
}

void KelTaskbarComponent::timerCallback()
{
    stopTimer();
    TrayMenu::build().showMenuAsync(juce::PopupMenu::Options(),
                                    juce::ModalCallbackFunction::forComponent(menuInvocationCallback, this));
}

void KelTaskbarComponent::menuInvocationCallback(int result, KelTaskbarComponent* icon)
{
    if (icon != nullptr)
        TrayMenu::perform(result, icon->owner, icon->quit);
}
