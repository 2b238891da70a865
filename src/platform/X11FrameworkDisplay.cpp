#include "X11FrameworkDisplay.h"

// The framework's X11 declarations: its window system (which holds the connection) and its lock.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

bool X11FrameworkDisplay::use(const std::function<void(_XDisplay*)>& request)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    request(display);
    return true;
}
