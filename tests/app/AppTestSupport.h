#pragma once

#include <gtest/gtest.h>

#include "Db.h"
#include "EmbeddedLanguagePacks.h"
#include "Languages.h"
#include "ScopedTemporaryHome.h"
#include "SettledWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

// Skips a test that needs real windows when no X display is there (scripts/test starts one).
#define KEL_REQUIRE_DISPLAY()                                                                       \
    if (std::getenv("DISPLAY") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) \
    GTEST_SKIP() << "needs an X display"

// A fresh home with an opened database and the English pack, for tests of windows and menus.
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Languages::getInstance()->getPackIdentities().empty())
            EmbeddedLanguagePacks::registerAll();
        Db::init();
        ASSERT_TRUE(Db::getInstance()->setEncryptionKey());
    }

    void TearDown() override
    {
        Db::deleteInstance();
        // A tray that quit before the window's icon handed the icon's window to the window
        // manager; the next test's windows may get the same X ids on their fresh connection.
        SettledWindow::waitForWindowManagerToCatchUp();
    }

    static void pump(int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    // Delivers messages until the condition holds; false when it still fails after a generous
    // time that only bounds a hang on a loaded machine.
    static bool waitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 1000; ++i)
        {
            if (condition())
                return true;
            pump(20);
        }
        return condition();
    }

    // Whether the X server has the window mapped, asked on a connection of our own.
    static bool isMappedOnServer(juce::Component& component);

    // The window manager maps a window in its own time, and a minimise or hide asked for before
    // then can be lost; tests that do either to a window just shown wait for the map first.
    static void waitUntilMapped(juce::Component& component)
    {
        waitFor([&] { return isMappedOnServer(component); });
    }

    // Gives the window the keyboard focus and waits until the framework takes kel for the active
    // program (tooltips, for one, show only then); false when that never happens.
    static bool makeActive(juce::Component& window);

    ScopedTemporaryHome home;
};
