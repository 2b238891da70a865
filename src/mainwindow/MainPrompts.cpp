#include "MainPrompts.h"

#include "Languages.h"
#include "UpdateChoice.h"

int AlertWindowPrompts::askToUpdate()
{
    auto* languages = Languages::getInstance();
    juce::AlertWindow window(languages->_get("Update_Available"), languages->_get("Update_Ask"),
                             juce::MessageBoxIconType::NoIcon);
    // No shortcut keys: a stray Return must not start an installation.
    window.addButton(languages->_get("Update_UpdateNow"), UpdateChoice::updateNow);
    window.addButton(languages->_get("Update_RemindMeLater"), UpdateChoice::remindMeLater);
    window.addButton(languages->_get("Update_SkipVersion"), UpdateChoice::skipVersion);
    return window.runModalLoop();
}

void AlertWindowPrompts::showMessage(const juce::String& title, const juce::String& message,
                                     const juce::String& buttonText)
{
    juce::AlertWindow window(title, message, juce::MessageBoxIconType::NoIcon);
    window.addButton(buttonText, 1);
    window.runModalLoop();
}
