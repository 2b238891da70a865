#include "SettledWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

// The first item of a window's property of 32-bit items, when the window has it.
std::optional<unsigned long> firstItemOf(Display* display, ::Window window, const char* property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> first;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False, type, &actualType,
                           &format, &items, &remaining, &data)
            == Success
        && actualType != None && format == 32 && items > 0 && data != nullptr)
        first = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr)
        XFree(data);
    return first;
}

bool hasWindowManagerState(Display* display, ::Window window)
{
    return firstItemOf(display, window, "WM_STATE", AnyPropertyType).has_value();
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

// The window the window manager believes active, when it says: it moves the focus itself when it
// takes a window on, so until it names the window the focus may still move.
std::optional<::Window> activeWindow(Display* display)
{
    const auto active = firstItemOf(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.has_value() ? std::optional<::Window>(static_cast<::Window>(*active)) : std::nullopt;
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
            if (peer == nullptr || ! peer->isFocused())
                return false;
            const auto active = testDisplay() != nullptr ? activeWindow(testDisplay()) : std::nullopt;
            return ! active.has_value() || *active == nativeWindowOf(*watched);
        },
        deadlineMilliseconds);
}

bool SettledWindow::waitForWindowManagerToCatchUp(int deadlineMilliseconds)
{
    auto* display = testDisplay();
    if (display == nullptr)
        return false;
    const auto root = DefaultRootWindow(display);
    if (! firstItemOf(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).has_value())
        return true;

    // The window manager answers events in order: once it has taken on a window mapped now, it
    // has handled everything before.
    XSetWindowAttributes attributes {};
    const ::Window probe = XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, 0,
                                         &attributes);
    XMapWindow(display, probe);
    XFlush(display);
    const bool caughtUp = waitFor([&] { return hasWindowManagerState(display, probe); }, deadlineMilliseconds);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return caughtUp;
}
