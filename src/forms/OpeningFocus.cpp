#include "OpeningFocus.h"

OpeningFocus::OpeningFocus(juce::Component& windowToFocus, std::function<void()> whenFocused)
    : window(&windowToFocus), onFocused(std::move(whenFocused)),
      giveUpAt(juce::Time::getMillisecondCounter() + patienceMilliseconds)
{
    if (! tryFocus())
        startTimer(retryMilliseconds);
}

OpeningFocus::~OpeningFocus()
{
    stopTimer();
}

void OpeningFocus::timerCallback()
{
    if (tryFocus() || juce::Time::getMillisecondCounter() > giveUpAt)
        stopTimer();
}

bool OpeningFocus::tryFocus()
{
    if (window == nullptr || ! window->isShowing())
        return true; // hidden or gone: nothing left to focus

    auto* peer = window->getPeer();
    if (peer == nullptr)
        return true;

    if (! peer->isFocused())
    {
        peer->grabFocus(); // the window system answers only once the window is mapped
        return false;
    }

    // The window system has given the window the focus; JUCE may not have heard of it yet, or may
    // have heard while the focus was still on its way. The focus is placed now.
    if (! window->hasKeyboardFocus(true))
        window->grabKeyboardFocus();
    // A child the user has clicked into meanwhile keeps the focus.
    if (window->hasKeyboardFocus(false) && onFocused)
        onFocused();
    if (window != nullptr)
        rememberFocus(*window);
    return true;
}

void OpeningFocus::rememberFocus(juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || ! window.hasKeyboardFocus(true))
        return;
    peer->handleFocusLoss();
    peer->handleFocusGain();
}
