#include "UserInput.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

UserInput::UserInput() : display(XOpenDisplay(nullptr)) {}

UserInput::~UserInput()
{
    if (display != nullptr)
        XCloseDisplay(display);
}

bool UserInput::isAvailable() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor);
}

void UserInput::moveTo(juce::Point<int> screenPosition)
{
    XTestFakeMotionEvent(display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XFlush(display);
}

void UserInput::pressAt(juce::Point<int> screenPosition, unsigned int button)
{
    XTestFakeMotionEvent(display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XFlush(display);
}

void UserInput::release(unsigned int button)
{
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
}

void UserInput::clickAt(juce::Point<int> screenPosition, unsigned int button)
{
    pressAt(screenPosition, button);
    release(button);
}

void UserInput::typeLetterA()
{
    const auto keycode = XKeysymToKeycode(display, XK_a);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XFlush(display);
}
