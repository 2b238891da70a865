#include "DialogFactory.h"

#include "Languages.h"

bool DialogFactory::keepAndOpen(std::unique_ptr<DialogComponent> dialog, std::unique_ptr<DialogComponent>& owner,
                                const char* titleKey, const char* what)
{
    if (dialog == nullptr)
    {
        juce::Logger::writeToLog(juce::String("The ") + what + " is not part of this build");
        return false;
    }
    owner = std::move(dialog);
    owner->openDialogWindow(Languages::getInstance()->_get(titleKey));
    return true;
}

bool DialogFactory::isOnScreen(const DialogComponent* dialog)
{
    return dialog != nullptr && dialog->getDialogWindow() != nullptr && dialog->getDialogWindow()->isVisible();
}
