#include "OpeningPlace.h"

OpeningPlace::OpeningPlace(juce::Component& windowToKeep) : window(&windowToKeep), place(windowToKeep.getPosition())
{
    window->addComponentListener(this);
    window->addMouseListener(this, true);
    startTimer(patienceMilliseconds);
}

OpeningPlace::~OpeningPlace()
{
    stopKeeping();
}

void OpeningPlace::componentMovedOrResized(juce::Component& component, bool wasMoved, bool)
{
    if (! wasMoved || component.getPosition() == place)
        return;
    if (++returns > maximumReturns)
    {
        stopKeeping();
        return;
    }
    // At once, before the framework's first paint can send the wrong place on.
    component.setTopLeftPosition(place);
}

void OpeningPlace::componentBeingDeleted(juce::Component&)
{
    stopKeeping();
}

// A press may start a drag of the window: from now on the user places it.
void OpeningPlace::mouseDown(const juce::MouseEvent&)
{
    stopKeeping();
}

void OpeningPlace::timerCallback()
{
    stopKeeping();
}

void OpeningPlace::stopKeeping()
{
    stopTimer();
    if (window == nullptr)
        return;
    window->removeComponentListener(this);
    window->removeMouseListener(this);
    window = nullptr;
}
