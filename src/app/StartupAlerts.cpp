#include "StartupAlerts.h"

#include "Languages.h"

std::unique_ptr<juce::AlertWindow> StartupAlerts::createKeyStoreAlert()
{
    auto* languages = Languages::getInstance();
    auto alert = std::make_unique<juce::AlertWindow>(languages->_get("KeychainError_Title"),
                                                     languages->_get("KeychainError_Body"),
                                                     juce::MessageBoxIconType::NoIcon);
    alert->addButton(languages->_get("KeychainError_Retry"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    alert->addButton(languages->_get("KeychainError_Exit"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    alert->setAlwaysOnTop(true);
    return alert;
}

std::unique_ptr<juce::AlertWindow> StartupAlerts::createStartupErrorAlert(const juce::String& message)
{
    auto* languages = Languages::getInstance();
    auto alert = std::make_unique<juce::AlertWindow>(languages->_get("Message_Error"), message,
                                                     juce::MessageBoxIconType::WarningIcon);
    alert->addButton(languages->_get("Command_Exit"), 0, juce::KeyPress(juce::KeyPress::returnKey),
                     juce::KeyPress(juce::KeyPress::escapeKey));
    alert->setAlwaysOnTop(true);
    return alert;
}

bool StartupAlerts::askToRetryKeyStore()
{
    return createKeyStoreAlert()->runModalLoop() == 1;
}

void StartupAlerts::showStartupError(const juce::String& message)
{
    createStartupErrorAlert(message)->runModalLoop();
}
