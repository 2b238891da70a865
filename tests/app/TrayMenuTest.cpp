#include "AppTestSupport.h"

#include "FakeProcessType.h"
#include "FakeTrayHost.h"
#include "HostProgram.h"
#include "KELWindow.h"
#include "KelTaskbarComponent.h"
#include "Manager.h"
#include "ScopedEnvironmentVariable.h"
#include "TestTrayHost.h"
#include "TrayMenu.h"
#include "UserInput.h"
#include "WindowActivation.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <functional>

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

// Where the user sees kel's tray icon: the viewable window of class "kel" named after the program
// and no bigger than an icon, found from the root down on a connection of the test's own.
juce::Rectangle<int> findIconOnScreen()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    juce::Rectangle<int> found;
    std::function<void(Window)> search = [&](Window window) {
        XWindowAttributes attributes {};
        if (! XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return;
        XClassHint hint {};
        if (attributes.width <= 64 && attributes.height <= 64 && XGetClassHint(display, window, &hint))
        {
            char* name = nullptr;
            const bool named = XFetchName(display, window, &name) != 0 && name != nullptr
                               && juce::String::fromUTF8(name) == Languages::getInstance()->_get("App_Title");
            if (name != nullptr)
                XFree(name);
            if (named && hint.res_name != nullptr && std::string(hint.res_name) == "kel")
            {
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
                found = { x, y, attributes.width, attributes.height };
            }
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count))
        {
            for (unsigned int i = 0; i < count && found.isEmpty(); ++i)
                search(children[i]);
            if (children != nullptr)
                XFree(children);
        }
    };
    search(DefaultRootWindow(display));
    XCloseDisplay(display);
    return found;
}

int numOpenMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// The first item of the menu on top, in screen coordinates.
juce::Rectangle<int> firstItemOfOpenMenu()
{
    auto* menu = juce::Component::getCurrentlyModalComponent();
    if (menu == nullptr)
        return {};
    juce::Component* first = nullptr;
    for (auto* item : menu->getChildren())
        if (item->isVisible() && item->getHeight() > 10 && (first == nullptr || item->getY() < first->getY()))
            first = item;
    return first != nullptr ? first->getScreenBounds() : juce::Rectangle<int>();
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
        icon->press();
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

// A double click on the icon: the second press comes once the first one's menu is open.
TEST_F(TrayMenuTest, ASecondPressWhileTheMenuIsOpenOpensNoSecondMenu)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(true);
    auto* icon = window->getTaskbarComponent();
    // Hidden behind the icon, where the menu holds the focus itself and stays open.
    waitUntilMapped(*window);
    window->closeButtonPressed();
    ASSERT_TRUE(waitFor([&] { return ! isMappedOnServer(*window); }));
    icon->press();
    ASSERT_TRUE(waitFor([] { return numOpenMenus() == 1; })) << "the menu did not open";
    icon->press();
    // A second menu would open after the icon's short delay; well past it, there is still one.
    for (int i = 0; i < 10 && numOpenMenus() == 1; ++i)
        pump(KelTaskbarComponent::menuDelayMilliseconds);
    EXPECT_EQ(numOpenMenus(), 1);

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(waitFor([] { return numOpenMenus() == 0; }));
    icon->press();
    EXPECT_TRUE(waitFor([] { return numOpenMenus() == 1; })) << "a press after the menu closed opens it again";
    juce::PopupMenu::dismissAllActiveMenus();
    waitFor([] { return numOpenMenus() == 0; });
}

// The way a user meets it: the pointer rests on the close button until its tip shows, the click
// hides the window, and a click on the icon in a real host opens the menu, which must stay open
// although no window of kel's has the focus.
TEST_F(TrayMenuTest, TheMenuOfAHiddenWindowStaysOpenAndItsFirstItemBringsTheWindowBack)
{
    KEL_REQUIRE_DISPLAY();
    if (! HostProgram::isInstalled("trayer"))
        GTEST_SKIP() << "trayer is not installed";
    ASSERT_FALSE(TestTrayHost::anyHostRuns()) << "another tray runs on the test display";
    HostProgram trayer({ "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request" });
    ASSERT_TRUE(trayer.started());
    ASSERT_TRUE(waitFor(TestTrayHost::anyHostRuns));
    UserInput input;
    ASSERT_TRUE(input.isAvailable());

    juce::TooltipWindow tips(nullptr, 300);
    auto window = makeWindow(false, true);
    window->setTopLeftPosition(200, 150);
    ASSERT_TRUE(waitFor([&] { return window->getTaskbarComponent()->isDocked() && isMappedOnServer(*window); }));
    ASSERT_TRUE(makeActive(*window));

    auto* closeButton = window->getCloseButton();
    const auto onTheButton = closeButton->getScreenBounds().getCentre();
    int nudges = 0;
    ASSERT_TRUE(waitFor([&] {
        if (! closeButton->isMouseOver())
            input.moveTo(onTheButton + juce::Point<int>(++nudges % 2, 0));
        // Tips show only while kel is the active program, which a late focus event can undo.
        return makeActive(*window) && tips.isVisible();
    })) << "the close button's tip never showed";
    input.clickAt(onTheButton);
    ASSERT_TRUE(waitFor([&] { return ! window->isVisible() && ! isMappedOnServer(*window); }));

    const auto icon = findIconOnScreen();
    ASSERT_FALSE(icon.isEmpty());
    for (const int button : { 1, 3 })
    {
        SCOPED_TRACE(button == 1 ? "left click" : "right click");
        input.moveTo(icon.getCentre());
        pump(100);
        input.clickAt(icon.getCentre(), (unsigned int) button);
        ASSERT_TRUE(waitFor([] { return numOpenMenus() == 1; })) << "the menu did not open";
        pump(600);
        ASSERT_EQ(numOpenMenus(), 1) << "the menu closed by itself";
        if (button == 3)
            break;
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(waitFor([] { return numOpenMenus() == 0; }));
    }

    const auto first = firstItemOfOpenMenu();
    ASSERT_FALSE(first.isEmpty());
    input.moveTo(first.getCentre());
    pump(300);
    input.clickAt(first.getCentre());
    EXPECT_TRUE(waitFor([&] { return numOpenMenus() == 0 && window->isVisible() && isMappedOnServer(*window); }));
    EXPECT_TRUE(waitFor([&] { return window->isActiveWindow(); })) << "the window came back without the focus";
    EXPECT_EQ(quitCalls, 0);
}
