#include <gtest/gtest.h>

#include "HostProgram.h"
#include "LogCapture.h"
#include "ScopedTemporaryHome.h"
#include "SettledWindow.h"
#include "TestTrayHost.h"
#include "XEmbedTrayIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <functional>

namespace
{
bool pumpUntil(const std::function<bool()>& condition, int deadlineMilliseconds = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return true;
}

const juce::Colour pictureColour(0xffd02020);

juce::Image opaquePicture()
{
    juce::Image picture(juce::Image::ARGB, 32, 32, true);
    juce::Graphics(picture).fillAll(pictureColour);
    return picture;
}

// What the X server says about a window, asked on a connection of the test's own.
struct WindowFacts
{
    bool exists = false;
    bool viewable = false;
    int depth = 0;
    int width = 0;
    int height = 0;
    unsigned long parent = 0;
    juce::Colour centre;
};

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && ((mask >> shift) & 1) == 0)
        ++shift;
    return shift;
}

WindowFacts inspect(unsigned long window)
{
    WindowFacts facts;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || window == 0)
    {
        if (display != nullptr)
            XCloseDisplay(display);
        return facts;
    }
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) != 0)
    {
        facts.exists = true;
        facts.viewable = attributes.map_state == IsViewable;
        facts.depth = attributes.depth;
        facts.width = attributes.width;
        facts.height = attributes.height;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
            facts.parent = parent;
        if (children != nullptr)
            XFree(children);
        if (facts.viewable)
            if (XImage* image = XGetImage(display, window, facts.width / 2, facts.height / 2, 1, 1, AllPlanes, ZPixmap))
            {
                const auto pixel = XGetPixel(image, 0, 0);
                const auto channel = [&](unsigned long mask)
                { return (juce::uint8) (((pixel & mask) >> shiftOf(mask)) * 255 / (mask >> shiftOf(mask))); };
                facts.centre = juce::Colour(channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask));
                XDestroyImage(image);
            }
    }
    XCloseDisplay(display);
    return facts;
}

bool hasArgbVisual()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XVisualInfo info {};
    const bool found = XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info) != 0;
    XCloseDisplay(display);
    return found;
}

bool similar(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 8 && std::abs(a.getGreen() - b.getGreen()) <= 8
           && std::abs(a.getBlue() - b.getBlue()) <= 8;
}

class XEmbedTrayIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "needs an X display";
        XCloseDisplay(display);
        ASSERT_FALSE(TestTrayHost::anyHostRuns()) << "another tray runs on the test display";
    }

    void TearDown() override
    {
        // A host that quit before its icon handed the icon's window to the window manager; the
        // next test's icon window may get the same X id.
        EXPECT_TRUE(SettledWindow::waitForWindowManagerToCatchUp());
    }
};
}

TEST_F(XEmbedTrayIconTest, DocksInAStrictHostWithTheVisualAndSizeTheHostGives)
{
    struct Row
    {
        const char* what;
        bool announceArgbVisual;
        bool hostFirst;
        int iconSize;
        bool docked;
        int depth;
        TestTrayHost::Notice notice = TestTrayHost::Notice::standard;
    };
    const Row rows[] = {
        { "host without a visual, there first", false, true, 24, true, 24 },
        { "host without a visual, started later", false, false, 24, true, 24 },
        { "host with a bigger size", false, true, 40, true, 24 },
        { "host announcing a 32-bit visual", true, true, 24, true, 32 },
        { "host giving a size too small to see", false, true, 8, false, 24 },
        { "host naming its window in another field of the notice", false, true, 15, true, 24,
          TestTrayHost::Notice::likeI3bar },
        { "host sending no notice", false, true, 23, true, 24, TestTrayHost::Notice::none },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.announceArgbVisual && ! hasArgbVisual())
            continue;

        std::unique_ptr<TestTrayHost> host;
        const auto startHost = [&]
        {
            host = std::make_unique<TestTrayHost>(TestTrayHost::Options { row.announceArgbVisual, row.iconSize, row.notice });
            ASSERT_TRUE(host->isRunning());
        };
        if (row.hostFirst)
        {
            ASSERT_NO_FATAL_FAILURE(startHost());
        }
        XEmbedTrayIcon icon(opaquePicture(), "kel");
        int dockingReports = 0;
        icon.onDockingChanged = [&] { ++dockingReports; };
        if (! row.hostFirst)
        {
            EXPECT_FALSE(icon.isDocked());
            ASSERT_NO_FATAL_FAILURE(startHost());
        }

        ASSERT_TRUE(pumpUntil([&] { return host->getNumDocked() == 1 && icon.isEmbedded(); }))
            << "docked " << host->getNumDocked() << ", refused " << host->getNumRefused() << ", icon depth "
            << inspect(icon.getWindow()).depth;
        ASSERT_TRUE(pumpUntil([&] { return inspect(icon.getWindow()).width == row.iconSize; }));
        if (row.docked)
        {
            // Asking the server can find the icon docked before its events have been handled.
            ASSERT_TRUE(pumpUntil([&] { return icon.isDocked() && dockingReports > 0; }));
        }
        EXPECT_EQ(icon.isDocked(), row.docked);
        EXPECT_EQ(dockingReports, row.docked ? 1 : 0);
        EXPECT_EQ(host->getNumRefused(), 0);

        const auto facts = inspect(icon.getWindow());
        EXPECT_EQ(facts.depth, row.depth);
        EXPECT_EQ(facts.height, row.iconSize);
        EXPECT_TRUE(facts.viewable);
        if (row.docked)
        {
            EXPECT_TRUE(pumpUntil([&] { return similar(inspect(icon.getWindow()).centre, pictureColour); }))
                << "centre shows " << inspect(icon.getWindow()).centre.toDisplayString(false);
        }
        // The icon goes before its host, as when the program quits. A host that quits first hands
        // the icon's window to the root window, where the window manager takes it on; the next
        // row's icon window, which gets the same X id on its fresh connection, could then meet
        // the window manager's late handling of the old one. Losing the host has tests of its own.
    }
}

TEST_F(XEmbedTrayIconTest, AHostThatQuitsTakesTheDockingAlongAndTheNextOneGetsTheIcon)
{
    auto host = std::make_unique<TestTrayHost>();
    ASSERT_TRUE(host->isRunning());
    XEmbedTrayIcon icon(opaquePicture(), "kel");
    std::vector<bool> reports;
    icon.onDockingChanged = [&] { reports.push_back(icon.isDocked()); };
    // Asking the server can find the icon docked before its events have been handled.
    ASSERT_TRUE(pumpUntil([&] { return icon.isDocked() && reports.size() == 1; }));
    const auto firstWindow = icon.getWindow();

    host.reset();
    ASSERT_TRUE(pumpUntil([&] { return ! icon.isDocked() && reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<bool> { true, false }));
    // The server hands a docked window back to the root window and maps it; it must not linger
    // there as a stray top-level window.
    ASSERT_TRUE(pumpUntil([&] { return ! inspect(firstWindow).viewable; }));

    TestTrayHost nextHost;
    ASSERT_TRUE(nextHost.isRunning());
    ASSERT_TRUE(pumpUntil([&] { return icon.isDocked() && reports.size() == 3; }));
    // The host counts an icon only after its last answer, which the icon may see first.
    EXPECT_TRUE(pumpUntil([&] { return nextHost.getDockedIcons() == std::vector<unsigned long> { icon.getWindow() }; }));
    EXPECT_EQ(reports, (std::vector<bool> { true, false, true }));
}

TEST_F(XEmbedTrayIconTest, AnIconWindowTheHostDestroysIsReportedAndAFreshOneIsDocked)
{
    TestTrayHost host;
    ASSERT_TRUE(host.isRunning());
    XEmbedTrayIcon icon(opaquePicture(), "kel");
    std::vector<bool> reports;
    icon.onDockingChanged = [&] { reports.push_back(icon.isDocked()); };
    ASSERT_TRUE(pumpUntil([&] { return icon.isDocked(); }));
    const auto firstWindow = icon.getWindow();

    host.destroyDockedIcons();
    // A fresh window is offered at once. A host as quick as this one may dock it before the icon
    // looks again, so the loss need not be seen; whatever was seen is reported, ending docked.
    ASSERT_TRUE(pumpUntil([&] { return icon.getWindow() != firstWindow && icon.isDocked(); }))
        << "the icon kept its destroyed window";
    EXPECT_TRUE(pumpUntil([&] { return host.getDockedIcons() == std::vector<unsigned long> { icon.getWindow() }; }));
    EXPECT_TRUE(pumpUntil([&] { return ! reports.empty() && reports.back(); })) << "the last report says docked";
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_NE(reports[i], reports[i - 1]) << "a report only when the docking changed";
}

TEST_F(XEmbedTrayIconTest, AHostThatDestroysEveryIconGetsFreshOnesAfterGrowingPausesAndOneLogLine)
{
    LogCapture log;
    TestTrayHost host;
    ASSERT_TRUE(host.isRunning());
    host.setDestroyingEveryIcon(true);
    XEmbedTrayIcon icon(opaquePicture(), "kel", XEmbedTrayIcon::Timing { 50, 400 });
    ASSERT_TRUE(pumpUntil([&] { return host.getNumDockRequests() >= 3; }));

    // Offers at once, then after 50, 100, 200 and 400 ms and every 400 ms from then on: about a
    // dozen in the next three seconds however slow the machine, where answering each loss at
    // once makes thousands.
    const int before = host.getNumDockRequests();
    pumpUntil([] { return false; }, 3000);
    EXPECT_LE(host.getNumDockRequests() - before, 20);
    const auto lines = log.getLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const juce::String& line) { return line.contains("keeps destroying"); }), 1)
        << lines.joinIntoString("\n");

    host.setDestroyingEveryIcon(false);
    EXPECT_TRUE(pumpUntil([&] { return icon.isDocked(); })) << "the pauses never stop the offers";
}

TEST_F(XEmbedTrayIconTest, TheIconWindowNamesItsProcessAndMachine)
{
    TestTrayHost host;
    ASSERT_TRUE(host.isRunning());
    XEmbedTrayIcon icon(opaquePicture(), "kel");
    ASSERT_TRUE(pumpUntil([&] { return icon.isDocked(); }));

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, icon.getWindow(), XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data != nullptr)
        XFree(data);
    EXPECT_EQ(pid, (long) getpid());

    XTextProperty machine {};
    juce::String machineName;
    if (XGetWMClientMachine(display, icon.getWindow(), &machine) != 0 && machine.value != nullptr)
    {
        machineName = juce::String(reinterpret_cast<const char*>(machine.value), (size_t) machine.nitems);
        XFree(machine.value);
    }
    XCloseDisplay(display);
    char hostName[256] {};
    ASSERT_EQ(gethostname(hostName, sizeof(hostName) - 1), 0);
    EXPECT_EQ(machineName, juce::String(hostName));
}

TEST_F(XEmbedTrayIconTest, WaitingForTheDockingHandlesTheIconsOwnEventsAndEndsAtOnceWithoutAHost)
{
    {
        XEmbedTrayIcon icon(opaquePicture(), "kel");
        EXPECT_FALSE(icon.waitUntilDocked(60000));
    }
    TestTrayHost host;
    ASSERT_TRUE(host.isRunning());
    XEmbedTrayIcon icon(opaquePicture(), "kel");
    // No message loop runs while start-up waits.
    EXPECT_TRUE(icon.waitUntilDocked(20000));
}

TEST_F(XEmbedTrayIconTest, DocksInTheHostsDebianShips)
{
    struct Row
    {
        std::vector<std::string> command;
        bool hostFirst;
    };
    const Row rows[] = {
        { { "trayer", "--edge", "top", "--align", "right", "--widthtype", "request" }, true },
        { { "trayer", "--edge", "top", "--align", "right", "--widthtype", "request" }, false },
        { { "tint2" }, true },
        { { "tint2" }, false },
    };
    const ScopedTemporaryHome home; // tint2 writes its first configuration there
    int tried = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.command[0] + (row.hostFirst ? " started first" : " started later"));
        if (! HostProgram::isInstalled(row.command[0]))
            continue;
        ++tried;

        std::unique_ptr<HostProgram> host;
        const auto startHost = [&]
        {
            host = std::make_unique<HostProgram>(row.command);
            ASSERT_TRUE(host->started());
            ASSERT_TRUE(pumpUntil(TestTrayHost::anyHostRuns));
        };
        if (row.hostFirst)
        {
            ASSERT_NO_FATAL_FAILURE(startHost());
        }
        auto icon = std::make_unique<XEmbedTrayIcon>(opaquePicture(), "kel");
        if (! row.hostFirst)
        {
            ASSERT_NO_FATAL_FAILURE(startHost());
        }

        ASSERT_TRUE(pumpUntil([&] { return icon->isDocked(); }));
        const auto facts = inspect(icon->getWindow());
        EXPECT_GE(facts.width, TrayIcon::smallestUsableSize);
        EXPECT_GE(facts.height, TrayIcon::smallestUsableSize);
        EXPECT_TRUE(pumpUntil([&] { return similar(inspect(icon->getWindow()).centre, pictureColour); }))
            << "centre shows " << inspect(icon->getWindow()).centre.toDisplayString(false);

        host.reset();
        EXPECT_TRUE(pumpUntil([&] { return ! icon->isDocked() && ! TestTrayHost::anyHostRuns(); }));
        // The quitting host handed the window to the root window, where the window manager may
        // have taken it on. The next row's icon window gets the same X id on its fresh
        // connection, so the window manager must be done with this one first.
        icon.reset();
        EXPECT_TRUE(SettledWindow::waitForWindowManagerToCatchUp());
    }
    if (tried == 0)
        GTEST_SKIP() << "neither trayer nor tint2 is installed";
}
