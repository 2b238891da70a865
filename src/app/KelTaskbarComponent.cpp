#include "KelTaskbarComponent.h"

#include "BinaryData.h"
#include "KELWindow.h"
#include "Languages.h"
#include "TrayMenu.h"
#include "WindowActivation.h"

KelTaskbarComponent::KelTaskbarComponent(KELWindow& ownerWindow, std::function<void()> quitFunction)
    : owner(ownerWindow), quit(std::move(quitFunction))
{
    setIconImage(loadIconImage(), loadIconImage());
    setIconTooltip(Languages::getInstance()->_get("App_Title"));
}

KelTaskbarComponent::~KelTaskbarComponent()
{
    stopTimer();
}

juce::Image KelTaskbarComponent::loadIconImage()
{
    return juce::ImageCache::getFromMemory(BinaryData::ShellTrayIcon_png, BinaryData::ShellTrayIcon_pngSize);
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
