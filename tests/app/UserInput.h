#pragma once

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>

// Real pointer moves, presses and keys, put into the test display through the XTEST extension, so
// they travel the way a user's do: through the server, the window manager and the framework's
// event loop.
class UserInput
{
public:
    UserInput();
    ~UserInput();

    bool isAvailable() const;

    void moveTo(juce::Point<int> screenPosition);
    // Buttons in X11 numbering: 1 left, 2 middle, 3 right.
    void pressAt(juce::Point<int> screenPosition, unsigned int button = 1);
    void release(unsigned int button = 1);
    void clickAt(juce::Point<int> screenPosition, unsigned int button = 1);
    void typeLetterA();

private:
    Display* display;

    JUCE_DECLARE_NON_COPYABLE(UserInput)
};
