#include "WindowActivation.h"

void WindowActivation::activate(juce::Component& window)
{
    if (! window.isVisible())
        return;

    if (auto* peer = window.getPeer(); peer != nullptr && peer->isMinimised())
        peer->setMinimised(false);

    window.toFront(true);
}

void WindowActivation::showAndActivate(juce::Component& window)
{
    window.setVisible(true);
    activate(window);
}
