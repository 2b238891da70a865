#include "SettledWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <optional>

namespace
{
// A connection of the test's own: it sees the server's state, not what JUCE has heard of it.
Display* testDisplay()
{
    static Display* display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
    return display;
}

::Window nativeWindowOf(juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? reinterpret_cast<::Window>(peer->getNativeHandle()) : 0;
}

bool hasWindowManagerState(Display* display, ::Window window)
{
    const auto wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, wmState, 0, 2, False, AnyPropertyType, &type, &format,
                                         &items, &remaining, &data)
                      == Success;
    if (data != nullptr)
        XFree(data);
    return read && type != None && items > 0;
}

// The window's place on the screen and size as the X server has them.
std::optional<juce::Rectangle<int>> serverBounds(Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child);
    return juce::Rectangle<int>(x, y, attributes.width, attributes.height);
}

bool isSettled(juce::Component& window)
{
    auto* display = testDisplay();
    auto* peer = window.getPeer();
    const auto native = nativeWindowOf(window);
    if (display == nullptr || peer == nullptr || native == 0 || ! window.isShowing())
        return false;
    if (! hasWindowManagerState(display, native))
        return false;
    const auto server = serverBounds(display, native);
    return server.has_value() && *server == peer->getBounds();
}
}

bool SettledWindow::waitFor(const std::function<bool()>& condition, int deadlineMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(deadlineMilliseconds);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

bool SettledWindow::waitUntilSettled(juce::Component& window, int deadlineMilliseconds)
{
    if (testDisplay() == nullptr)
        return false;
    juce::Component::SafePointer<juce::Component> watched(&window);
    return waitFor([&] { return watched != nullptr && isSettled(*watched); }, deadlineMilliseconds);
}

bool SettledWindow::waitUntilFocused(juce::Component& window, int deadlineMilliseconds)
{
    juce::Component::SafePointer<juce::Component> watched(&window);
    return waitFor(
        [&] {
            auto* peer = watched != nullptr ? watched->getPeer() : nullptr;
            return peer != nullptr && peer->isFocused();
        },
        deadlineMilliseconds);
}

bool SettledWindow::typeKey(const char* keyName)
{
    auto* display = testDisplay();
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (display == nullptr || ! XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    const auto keycode = XKeysymToKeycode(display, XStringToKeysym(keyName));
    if (keycode == 0)
        return false;
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
    return true;
}
