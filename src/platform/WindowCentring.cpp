#include "WindowCentring.h"

namespace
{
bool canOpenOver(const juce::Component* candidate, const juce::Component* opening)
{
    return candidate != nullptr && candidate != opening && candidate->isShowing()
           && ! candidate->getBounds().isEmpty();
}
}

juce::Component* WindowCentring::findWindowToOpenOver(const juce::Component* opening)
{
    auto& modalWindows = *juce::ModalComponentManager::getInstance();
    for (int index = 0; index < modalWindows.getNumModalComponents(); ++index)
    {
        auto* modal = modalWindows.getModalComponent(index);
        auto* window = modal != nullptr ? modal->getTopLevelComponent() : nullptr;
        if (canOpenOver(window, opening))
            return window;
    }

    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow(); canOpenOver(active, opening))
        return active;

    for (int index = 0; index < juce::TopLevelWindow::getNumTopLevelWindows(); ++index)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow(index); canOpenOver(window, opening))
            return window;
    return nullptr;
}

void WindowCentring::centre(juce::TopLevelWindow& window)
{
    auto* below = findWindowToOpenOver(&window);
    if (below == nullptr)
    {
        window.centreWithSize(window.getWidth(), window.getHeight());
        return;
    }
    window.centreAroundComponent(below, window.getWidth(), window.getHeight());
}
