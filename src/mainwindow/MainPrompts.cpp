#include "MainPrompts.h"

#include "Languages.h"
#include "UpdateChoice.h"

std::unique_ptr<juce::AlertWindow> AlertWindowPrompts::createUpdateQuestion()
{
    auto* languages = Languages::getInstance();
    auto window = std::make_unique<juce::AlertWindow>(languages->_get("Update_Available"), languages->_get("Update_Ask"),
                                                      juce::MessageBoxIconType::NoIcon);
    window->addButton(languages->_get("Update_UpdateNow"), UpdateChoice::updateNow);
    window->addButton(languages->_get("Update_RemindMeLater"), UpdateChoice::remindMeLater);
    window->addButton(languages->_get("Update_SkipVersion"), UpdateChoice::skipVersion);
    // A stray Return or Space must not start an installation, nor answer for the user: no button
    // takes the keyboard focus (a focused button reacts to Return), so only a click answers and
    // Escape dismisses.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            button->setWantsKeyboardFocus(false);
    return window;
}

int AlertWindowPrompts::askToUpdate()
{
    return createUpdateQuestion()->runModalLoop();
}

void AlertWindowPrompts::showMessage(const juce::String& title, const juce::String& message,
                                     const juce::String& buttonText)
{
    juce::AlertWindow window(title, message, juce::MessageBoxIconType::NoIcon);
    window.addButton(buttonText, 1);
    window.runModalLoop();
}
