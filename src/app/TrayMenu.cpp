#include "TrayMenu.h"

#include "Languages.h"
#include "Manager.h"
#include "WindowActivation.h"

juce::PopupMenu TrayMenu::build()
{
    auto* languages = Languages::getInstance();
    juce::PopupMenu menu;
    menu.addItem((int) TrayMenuCommand::showWindow, languages->_get("Context_ShowTX"));
    menu.addItem((int) TrayMenuCommand::checkForUpdates, languages->_get("Context_CheckForUpdates"));
    menu.addSeparator();
    menu.addItem((int) TrayMenuCommand::exit, languages->_get("Context_ExitTX"));
    return menu;
}

void TrayMenu::perform(int result, juce::Component& window, const std::function<void()>& quit)
{
    switch (result)
    {
        case (int) TrayMenuCommand::showWindow:
            WindowActivation::showAndActivate(window);
            break;
        case (int) TrayMenuCommand::checkForUpdates:
            if (auto* manager = Manager::getInstanceWithoutCreating())
                manager->requestUpdateCheck(true);
            break;
        case (int) TrayMenuCommand::exit:
            if (quit)
                quit();
            break;
        default:
            break;
    }
}
