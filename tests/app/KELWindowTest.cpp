#include "SettingWrites.h"
#include "AppTestSupport.h"

#include "DbStorage.h"
#include "ErrorNotice.h"
#include "FakeProcessType.h"
#include "FakeTrayHost.h"
#include "KELWindow.h"
#include "KelTaskbarComponent.h"
#include "LogCapture.h"
#include "Settings.h"
#include "TestTrayHost.h"

namespace
{
struct ContentCounter
{
    int built = 0;
    int deleted = 0;
};

class CountedContent : public juce::Component
{
public:
    explicit CountedContent(ContentCounter& counterToUse) : counter(counterToUse)
    {
        ++counter.built;
        setSize(400, 600);
    }
    ~CountedContent() override { ++counter.deleted; }

private:
    ContentCounter& counter;
};
}

class KELWindowTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ErrorNotice::setPresenter([this](const juce::String& message) { notices.add(message); });
    }

    void TearDown() override
    {
        ErrorNotice::setPresenter({});
        ShellFixture::TearDown();
    }

    // Without a fake tray host, the window's icon docks in the desktop's tray.
    std::unique_ptr<KELWindow> makeWindow(bool iconDocked, bool desktopTray = false)
    {
        trayHost.docked = iconDocked;
        KELWindow::Environment environment;
        environment.processType = &processType;
        environment.trayHost = desktopTray ? nullptr : &trayHost;
        environment.quit = [this] { ++quitRequests; };
        return std::make_unique<KELWindow>(
            "kel", [this](juce::DocumentWindow&) { return std::make_unique<CountedContent>(content); }, environment);
    }

    static void setSetting(const juce::String& key, const juce::String& value) { Settings::set(key, value); }

    static juce::String closeTooltip(KELWindow& window) { return window.getCloseButton()->getTooltip(); }

    void waitUntilMinimised(KELWindow& window)
    {
        waitFor([&] { return window.isMinimised(); });
    }

    ContentCounter content;
    FakeProcessType processType;
    FakeTrayHost trayHost { false };
    juce::StringArray notices;
    int quitRequests = 0;
};

TEST_F(KELWindowTest, ContentIsBuiltOnceWithTheWindowAndDeletedWithIt)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(false);
    EXPECT_EQ(content.built, 1);
    EXPECT_EQ(window->getContentComponent()->getWidth(), 400);
    EXPECT_EQ(window->getContentComponent()->getHeight(), 600);
    EXPECT_EQ(window->getWidth(), 400 + 2 * KELWindow::borderThickness);
    EXPECT_EQ(window->getHeight(), 600 + 2 * KELWindow::borderThickness + KELWindow::titleBarHeight);
    window.reset();
    EXPECT_EQ(content.deleted, 1);
}

TEST_F(KELWindowTest, HideOnStartupHidesOnlyBehindADockedIcon)
{
    KEL_REQUIRE_DISPLAY();
    struct Row
    {
        juce::String setting;
        bool docked;
        bool docksWhileWaitedFor;
        bool hidden;
        bool minimised;
    };
    const Row rows[] {
        { "1", true, false, true, false },
        { "2", true, false, true, false },
        { "1", false, true, true, false }, // the host docks the icon a moment after start
        { "1", false, false, false, true }, // no host, or one that will not show the icon
        { "0", false, false, false, false },
        { "abc", true, false, false, false },
        { "", false, false, false, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.setting + (row.docked ? " docked" : "") + (row.docksWhileWaitedFor ? " docks soon" : ""));
        setSetting("hide_main_window_on_startup", row.setting);
        processType.switches.clear();
        trayHost.docksWhileWaitedFor = row.docksWhileWaitedFor;
        auto window = makeWindow(row.docked);
        if (row.minimised)
            waitUntilMinimised(*window);
        EXPECT_EQ(window->isVisible(), ! row.hidden);
        EXPECT_EQ(window->isMinimised(), row.minimised);
        EXPECT_EQ(processType.switches, row.hidden ? std::vector<bool> { false } : std::vector<bool> {});
    }
}

TEST_F(KELWindowTest, ShowingAndHidingSwitchTheProcessTypeOnceEach)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(false);
    window->setVisible(false);
    window->setVisible(false);
    window->setVisible(true);
    window->setVisible(true);
    EXPECT_EQ(processType.switches, (std::vector<bool> { false, true }));
}

TEST_F(KELWindowTest, GeometryIsStoredWhileVisibleAndRestoredWithoutBeingWrittenBack)
{
    KEL_REQUIRE_DISPLAY();
    {
        auto window = makeWindow(false);
        SettingWrites writes;
        for (int step = 1; step <= 20; ++step)
            window->setBounds(100 + step, 120 + step, 480 + step, 620 + step);
        EXPECT_EQ(writes.count("window_state"), 0) << "nothing is written while the steps go on";
        window->getGeometrySettle().flush();
        EXPECT_EQ(writes.count("window_state"), 1);
        const auto stored = Settings::getString("window_state");
        EXPECT_EQ(stored, window->getWindowStateAsString());
        EXPECT_TRUE(stored.startsWith("120 140 500 640")) << stored;

        // Hiding writes what waits; a hidden window stores nothing.
        window->setBounds(130, 150, 500, 640);
        window->setVisible(false);
        EXPECT_TRUE(Settings::getString("window_state").startsWith("130 150 500 640"));
        window->setBounds(10, 10, 450, 620);
        window->getGeometrySettle().flush();
        EXPECT_TRUE(Settings::getString("window_state").startsWith("130 150 500 640"));
    }

    // A stored value the window restores is not written back during construction.
    setSetting("window_state", "200 210 520 660");
    auto window = makeWindow(false);
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(200, 210, 520, 660));
    EXPECT_EQ(Settings::getString("window_state"), "200 210 520 660");
}

TEST_F(KELWindowTest, UnreadableGeometryIsIgnored)
{
    KEL_REQUIRE_DISPLAY();
    for (const auto* value : { "garbage", "0 0 0 0", "12 34" })
    {
        setSetting("window_state", value);
        auto window = makeWindow(false);
        EXPECT_EQ(window->getWidth(), 400 + 2 * KELWindow::borderThickness) << value;
        EXPECT_EQ(Settings::getString("window_state"), value);
    }
}

TEST_F(KELWindowTest, CloseHidesOnlyWhileTheIconIsDockedAndItsTooltipSaysSo)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(true);
    auto* icon = trayHost.newestIcon;
    ASSERT_NE(icon, nullptr);
    waitUntilMapped(*window);
    EXPECT_EQ(closeTooltip(*window), "Hide Window");
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());

    // The host went away: the next press minimises.
    window->setVisible(true);
    waitUntilMapped(*window);
    icon->setDocked(false);
    EXPECT_EQ(closeTooltip(*window), "Minimize");
    window->closeButtonPressed();
    waitUntilMinimised(*window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimised());

    // A host that docks the icon later makes closing hide again.
    window->setMinimised(false);
    waitUntilMapped(*window);
    icon->setDocked(true);
    EXPECT_EQ(closeTooltip(*window), "Hide Window");
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());

    // Losing the icon while hidden brings the window back where the user can reach it.
    icon->setDocked(false);
    waitUntilMinimised(*window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimised());
}

TEST_F(KELWindowTest, CloseHidesBehindAnIconDockedInTheDesktopsTrayAndMinimisesOnceTheHostQuit)
{
    KEL_REQUIRE_DISPLAY();
    auto tray = std::make_unique<TestTrayHost>();
    ASSERT_TRUE(tray->isRunning());
    auto window = makeWindow(false, true);
    waitUntilMapped(*window);
    waitFor([&] { return closeTooltip(*window) == "Hide Window"; });
    EXPECT_EQ(closeTooltip(*window), "Hide Window");
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());

    window->setVisible(true);
    waitUntilMapped(*window);
    tray.reset();
    waitFor([&] { return closeTooltip(*window) == "Minimize"; });
    EXPECT_EQ(closeTooltip(*window), "Minimize");
    window->closeButtonPressed();
    waitUntilMinimised(*window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimised());
}

// Without an application menu, Ctrl+Q in the window is the way to quit that needs no tray; typed
// into a text field inside, it quits as well.
TEST_F(KELWindowTest, CtrlQQuitsAndOtherKeysDoNot)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(false);
    waitUntilMapped(*window);
    juce::TextEditor field;
    field.setBounds(0, 0, 200, 24);
    window->getContentComponent()->addAndMakeVisible(field);
    field.grabKeyboardFocus();
    ASSERT_TRUE(field.hasKeyboardFocus(false));
    auto* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);

    struct Case
    {
        juce::KeyPress key;
        int quits;
    };
    const Case cases[] = {
        { juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0), 1 },
        { juce::KeyPress('q', juce::ModifierKeys::noModifiers, 'q'), 0 },
        { juce::KeyPress('w', juce::ModifierKeys::ctrlModifier, 0), 0 },
        { juce::KeyPress('q', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), 0 },
        { juce::KeyPress('q', juce::ModifierKeys::altModifier, 0), 0 },
    };
    for (const auto& c : cases)
    {
        quitRequests = 0;
        peer->handleKeyPress(c.key);
        EXPECT_EQ(quitRequests, c.quits) << c.key.getTextDescription();
    }
    EXPECT_EQ(field.getText(), "q") << "a plain q is typed, not taken";
}

// A dialog's text field has the focus, as the add dialog's link field does: Ctrl+Q quits from
// there too, and a dialog that opens after the main window lost the focus is no exception.
TEST_F(KELWindowTest, CtrlQQuitsFromEveryWindowOfTheProgram)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(false);
    waitUntilMapped(*window);

    juce::DocumentWindow dialog("Add", juce::Colours::black, 0);
    auto* field = new juce::TextEditor();
    field->setSize(300, 24);
    dialog.setContentOwned(field, true);
    dialog.addToDesktop();
    dialog.setVisible(true);
    waitUntilMapped(dialog);
    ASSERT_TRUE(makeActive(dialog));
    field->grabKeyboardFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasKeyboardFocus(false); }));
    auto* peer = dialog.getPeer();
    ASSERT_NE(peer, nullptr);

    quitRequests = 0;
    // The framework tells of the focus change through a message; one posted after it comes later.
    bool focusChangeTold = false;
    juce::MessageManager::callAsync([&] { focusChangeTold = true; });
    ASSERT_TRUE(waitFor([&] { return focusChangeTold; }));
    peer->handleKeyPress(juce::KeyPress('w', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(quitRequests, 0);
    peer->handleKeyPress(juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(quitRequests, 1);
    EXPECT_EQ(field->getText(), "");

    window.reset();
    quitRequests = 0;
    peer->handleKeyPress(juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(quitRequests, 0) << "nothing is left listening once the main window is gone";
}

TEST_F(KELWindowTest, FailedGeometryWriteKeepsTheWindowWorkingAndIsShownOnce)
{
    KEL_REQUIRE_DISPLAY();
    auto window = makeWindow(false);
    window->setBounds(100, 100, 500, 640);
    window->getGeometrySettle().flush();
    const auto before = Settings::getString("window_state");

    auto blocker = DbStorage(Db::getDatabaseFile()).open();
    blocker.execute("BEGIN EXCLUSIVE");
    LogCapture log;
    EXPECT_NO_THROW(window->setBounds(110, 120, 520, 650));
    EXPECT_NO_THROW(window->getGeometrySettle().flush());
    EXPECT_NO_THROW(window->setBounds(130, 140, 540, 660));
    EXPECT_NO_THROW(window->getGeometrySettle().flush());
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(130, 140, 540, 660));
    blocker.execute("ROLLBACK");

    ASSERT_EQ(notices.size(), 1) << notices.joinIntoString("\n");
    EXPECT_TRUE(notices[0].startsWith("The window position could not be saved: ")) << notices[0];
    EXPECT_TRUE(notices[0].contains("kel.db")) << notices[0];
    EXPECT_EQ(Settings::getString("window_state"), before);
}
