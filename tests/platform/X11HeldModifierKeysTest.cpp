#include <gtest/gtest.h>

#include "X11HeldModifierKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

TEST(X11HeldModifierKeys, CommandIsTheSuperKeyAndLocksDoNotCount)
{
    struct Row
    {
        unsigned int mask;
        int keys;
    };
    const Row rows[] = {
        { ShiftMask, HeldModifierKeys::shift },
        { ControlMask, HeldModifierKeys::ctrl },
        { Mod1Mask, HeldModifierKeys::alt },
        { Mod4Mask, HeldModifierKeys::command },
        { ShiftMask | Mod4Mask, HeldModifierKeys::shift | HeldModifierKeys::command },
        { LockMask | Mod2Mask | Button1Mask, 0 }, // Caps Lock, Num Lock, a mouse button
    };
    for (const auto& row : rows)
        EXPECT_EQ(X11HeldModifierKeys::keysFromX11Mask(row.mask), row.keys) << "mask " << row.mask;
}

TEST(X11HeldModifierKeys, WithoutADisplayNoKeyIsHeld)
{
    X11HeldModifierKeys keys(":4711"); // no such server
    EXPECT_EQ(keys.getHeldKeys(), 0);
    EXPECT_FALSE(keys.isHeld(HeldModifierKeys::command));
}

namespace
{
// Presses a key on the X server through the XTEST extension and releases it again on exit.
class PressedKey
{
public:
    PressedKey(Display* displayToUse, KeySym symbol)
        : display(displayToUse), keycode(XKeysymToKeycode(display, symbol))
    {
        if (keycode != 0)
            XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        XSync(display, False);
    }

    ~PressedKey()
    {
        if (keycode != 0)
            XTestFakeKeyEvent(display, keycode, False, CurrentTime);
        XSync(display, False);
    }

    bool exists() const { return keycode != 0; }

private:
    Display* display;
    KeyCode keycode;
};
} // namespace

TEST(X11HeldModifierKeys, SeesKeysHeldOnTheDesktop)
{
    Display* display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || ! XTestQueryExtension(display, &event, &error, &major, &minor))
    {
        if (display != nullptr)
            XCloseDisplay(display);
        GTEST_SKIP() << "needs an X display with the XTEST extension";
    }

    X11HeldModifierKeys keys;
    EXPECT_EQ(keys.getHeldKeys(), 0);

    struct Row
    {
        KeySym symbol;
        HeldModifierKeys::Key key;
    };
    const Row rows[] = {
        { XK_Super_L, HeldModifierKeys::command },
        { XK_Alt_L, HeldModifierKeys::alt },
        { XK_Control_L, HeldModifierKeys::ctrl },
        { XK_Shift_L, HeldModifierKeys::shift },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(XKeysymToString(row.symbol));
        {
            const PressedKey pressed(display, row.symbol);
            ASSERT_TRUE(pressed.exists());
            EXPECT_EQ(keys.getHeldKeys(), row.key);
        }
        EXPECT_EQ(keys.getHeldKeys(), 0);
    }

    XCloseDisplay(display);
}
