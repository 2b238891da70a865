#include "StartupAlerts.h"

#include "FileKeyStore.h"
#include "Languages.h"

juce::String StartupAlerts::describeKeyStoreFailure(const juce::File& keyFile)
{
    return Languages::getInstance()->_get("KeyFileError_Body").replace("{0}", keyFile.getFullPathName().quoted());
}

// The key is kept in a file of the user's own here, not in a key chain, so the alert speaks of
// that file; only its buttons are the key chain's.
std::unique_ptr<juce::AlertWindow> StartupAlerts::createKeyStoreAlert(const juce::File& keyFile)
{
    auto* languages = Languages::getInstance();
    auto alert = std::make_unique<juce::AlertWindow>(languages->_get("KeyFileError_Title"),
                                                     describeKeyStoreFailure(keyFile),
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
    const auto keyFile = FileKeyStore::getDefaultFile();
    juce::Logger::writeToLog("Unable to read or store the database key in " + keyFile.getFullPathName().quoted());
    return createKeyStoreAlert(keyFile)->runModalLoop() == 1;
}

void StartupAlerts::showStartupError(const juce::String& message)
{
    createStartupErrorAlert(message)->runModalLoop();
}
