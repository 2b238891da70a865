#include "AppTestSupport.h"

#include "FakeProcessType.h"
#include "FakeTrayHost.h"
#include "KELWindow.h"
#include "KelTaskbarComponent.h"
#include "Manager.h"
#include "ScopedEnvironmentVariable.h"
#include "TestTrayHost.h"
#include "TrayMenu.h"
#include "WindowActivation.h"

#include <X11/Xlib.h>

#include <atomic>

namespace
{
// What the X server sends when the user presses a mouse button on a window.
void pressButton(unsigned long window, unsigned int button)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent press {};
    press.xbutton.type = ButtonPress;
    press.xbutton.window = window;
    press.xbutton.root = DefaultRootWindow(display);
    press.xbutton.button = button;
    press.xbutton.x = press.xbutton.y = 4;
    press.xbutton.x_root = press.xbutton.y_root = 40;
    press.xbutton.same_screen = True;
    XSendEvent(display, window, False, ButtonPressMask, &press);
    XCloseDisplay(display);
}
}


class TrayMenuTest : public ShellFixture
{
protected:
    // Without a fake tray host, the window's icon docks in the desktop's tray.
    std::unique_ptr<KELWindow> makeWindow(bool iconDocked, bool desktopTray = false)
    {
        trayHost.docked = iconDocked;
        KELWindow::Environment environment;
        environment.processType = &processType;
        environment.trayHost = desktopTray ? nullptr : &trayHost;
        environment.quit = [this] { ++quitCalls; };
        return std::make_unique<KELWindow>(
            "kel", [](juce::DocumentWindow&) {
                auto content = std::make_unique<juce::Component>();
                content->setSize(400, 600);
                return content;
            },
            environment);
    }

    FakeProcessType processType;
    FakeTrayHost trayHost { false };
    int quitCalls = 0;
};

TEST_F(TrayMenuTest, MenuHasTheThreeCommandsAndASeparatorInOrder)
{
    const auto menu = TrayMenu::build();
    std::vector<std::pair<int, juce::String>> items;
    juce::PopupMenu::MenuItemIterator iterator(menu);
    while (iterator.next())
    {
        const auto& item = iterator.getItem();
        items.emplace_back(item.isSeparator ? -1 : item.itemID, item.text);
        if (! item.isSeparator)
        {
            EXPECT_TRUE(item.isEnabled);
            EXPECT_FALSE(item.isTicked);
        }
    }
    const std::vector<std::pair<int, juce::String>> expected { { 1, "Show Olvex Download Manager..." },
                                                               { 3, "Check for updates" },
                                                               { -1, "" },
                                                               { 2, "Exit Olvex Download Manager" } };
    EXPECT_EQ(items, expected);
}

TEST_F(TrayMenuTest, ShowWindowShowsAHiddenWindowAndKeepsAVisibleOne)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(false);
    window->setVisible(false);
    processType.switches.clear();

    TrayMenu::perform((int) TrayMenuCommand::showWindow, *window, [] {});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(processType.switches, std::vector<bool> { true });

    TrayMenu::perform((int) TrayMenuCommand::showWindow, *window, [] {});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(processType.switches, std::vector<bool> { true }) << "a visible window is only activated";
}

TEST_F(TrayMenuTest, ExitCallsQuitOnceAndDismissalDoesNothing)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(false);
    int quits = 0;
    const auto quit = [&quits] { ++quits; };

    TrayMenu::perform(0, *window, quit);
    TrayMenu::perform(99, *window, quit);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window->isVisible());

    TrayMenu::perform((int) TrayMenuCommand::exit, *window, quit);
    EXPECT_EQ(quits, 1);
}

TEST_F(TrayMenuTest, TwoUpdateRequestsGiveOneManualCheck)
{
    KEL_REQUIRE_DISPLAY();
    ScopedEnvironmentVariable feed("KEL_UPDATE_FEED_BASE", std::string("http://127.0.0.1:9"));
    auto window = makeWindow(false);
    auto* manager = Manager::getInstance();
    std::atomic<int> manualChecks { 0 };
    manager->setUpdateCheckHook([&manualChecks](bool manual) {
        if (manual)
            ++manualChecks;
    });

    TrayMenu::perform((int) TrayMenuCommand::checkForUpdates, *window, [] {});
    TrayMenu::perform((int) TrayMenuCommand::checkForUpdates, *window, [] {});
    manager->init();
    waitFor([&] { return ! manager->isUpdateCheckRequested(); });
    pump(200);
    EXPECT_EQ(manualChecks.load(), 1);
    Manager::deleteInstance();
}

TEST_F(TrayMenuTest, ActivationNeverMapsAHiddenWindow)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(false);
    // The window manager maps a new window in its own time; hiding it before then would race.
    waitUntilMapped(*window);
    window->setVisible(false);
    waitFor([&] { return ! isMappedOnServer(*window); });
    ASSERT_FALSE(isMappedOnServer(*window));
    WindowActivation::activate(*window);
    pump(200);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(isMappedOnServer(*window));

    window->setVisible(true);
    waitUntilMapped(*window);
    window->setMinimised(true);
    ASSERT_TRUE(waitFor([&] { return window->isMinimised(); }));
    WindowActivation::activate(*window);
    EXPECT_TRUE(waitFor([&] { return ! window->isMinimised(); }));
}

TEST_F(TrayMenuTest, APressOnTheDockedIconOpensTheMenu)
{
    KEL_REQUIRE_DISPLAY();
    TestTrayHost tray;
    ASSERT_TRUE(tray.isRunning());
    auto window = makeWindow(false, true);
    window->toFront(true);
    waitFor([&] { return ! tray.getDockedIcons().empty() && window->isActiveWindow(); });
    ASSERT_EQ(tray.getDockedIcons().size(), 1u);

    // A menu closes by itself when the focus moves between windows of the test display, so a
    // press may need repeating.
    const int before = juce::Desktop::getInstance().getNumComponents();
    for (int attempt = 0; attempt < 5 && juce::Desktop::getInstance().getNumComponents() == before; ++attempt)
    {
        pressButton(tray.getDockedIcons().front(), 3);
        for (int i = 0; i < 25 && juce::Desktop::getInstance().getNumComponents() == before; ++i)
            pump(20);
    }
    EXPECT_GT(juce::Desktop::getInstance().getNumComponents(), before) << "the menu did not open";
    juce::PopupMenu::dismissAllActiveMenus();
    pump(100);
}

TEST_F(TrayMenuTest, IconDeletedWhileItsMenuIsOpenGetsNoResult)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(true);
    auto* icon = window->getTaskbarComponent();
    ASSERT_NE(icon, nullptr);
    // A menu stays open only while the program has the focus.
    window->toFront(true);
    for (int i = 0; i < 50 && ! window->isActiveWindow(); ++i)
        pump(20);

    // The 50 ms timer opens the menu in a desktop window of its own. A menu closes by itself when
    // the focus moves between windows of the test display, so a press may need repeating.
    const int before = juce::Desktop::getInstance().getNumComponents();
    for (int attempt = 0; attempt < 5 && juce::Desktop::getInstance().getNumComponents() == before; ++attempt)
    {
        icon->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, icon, icon, juce::Time::getCurrentTime(), {},
                                         juce::Time::getCurrentTime(), 1, false));
        for (int i = 0; i < 25 && juce::Desktop::getInstance().getNumComponents() == before; ++i)
            pump(20);
    }
    ASSERT_GT(juce::Desktop::getInstance().getNumComponents(), before) << "the menu did not open";
    window.reset(); // deletes the icon with its menu open
    // Closing the menu now would hand the result to a deleted icon (ASan watches).
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    pump(100);
    EXPECT_EQ(quitCalls, 0);
}
