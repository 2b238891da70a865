#include "AppTestSupport.h"

#include "FakeProcessType.h"
#include "FakeTrayHost.h"
#include "KELWindow.h"
#include "KelComponent.h"
#include "Manager.h"
#include "ProgramWiring.h"
#include "Settings.h"
#include "SystemNotification.h"
#include "UserInput.h"

// The program's main window as kel builds it: the shell's window with the wired main component.
class MainWindowTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Manager::getInstance();
        wiring = makeProgramWiring();
        KELWindow::Environment environment;
        environment.processType = &processType;
        environment.trayHost = &trayHost;
        environment.quit = [] {};
        window = std::make_unique<KELWindow>("kel", wiring.createContent, environment);
        content = dynamic_cast<KelComponent*>(window->getContentComponent());
    }

    void TearDown() override
    {
        SystemNotification::closeAll();
        window.reset();
        if (wiring.deleteViewSingletons)
            wiring.deleteViewSingletons();
        wiring = {};
        Manager::deleteInstance();
        ShellFixture::TearDown();
    }

    juce::Rectangle<int> screen() const
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    // Presses the handle at a point of its own, then moves the pointer to the screen point and
    // drags there, as the user's pointer would.
    static void drag(juce::Component& handle, juce::Point<int> grab, juce::Point<int> to)
    {
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        const auto grabOnScreen = handle.localPointToGlobal(grab);
        mouse.setScreenPosition(grabOnScreen.toFloat());
        handle.mouseDown(eventOn(handle, grab.toFloat(), grab.toFloat()));
        mouse.setScreenPosition(to.toFloat());
        handle.mouseDrag(eventOn(handle, handle.getLocalPoint(nullptr, to).toFloat(), grab.toFloat()));
    }

    static juce::MouseEvent eventOn(juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, now, downPosition, now, 1, position != downPosition);
    }

    // Puts the window at a known place and lets the window manager settle.
    void placeWindow(int x, int y)
    {
        window->setTopLeftPosition(x, y);
        pump(100);
    }

    AppWiring wiring;
    FakeProcessType processType;
    FakeTrayHost trayHost { false };
    std::unique_ptr<KELWindow> window;
    KelComponent* content = nullptr;
};

TEST_F(MainWindowTest, DraggingTheEmptyToolbarOrFooterMovesTheWindow)
{
    KEL_REQUIRE_DISPLAY();
    ASSERT_NE(content, nullptr);
    // High enough that the footer is on screen after the first move.
    placeWindow(300, 100);
    const auto start = window->getPosition();

    auto& toolbar = content->getToolbar();
    const juce::Point<int> toolbarGap(toolbar.getWidth() / 2 + 30, toolbar.getHeight() / 2);
    ASSERT_EQ(toolbar.getComponentAt(toolbarGap), &toolbar) << "the point lies between the button groups";
    drag(toolbar, toolbarGap, toolbar.localPointToGlobal(toolbarGap) + juce::Point<int>(40, 30));
    EXPECT_EQ(window->getPosition(), start + juce::Point<int>(40, 30));

    auto& footer = content->getFooter();
    const juce::Point<int> footerTop(footer.getWidth() / 2, 2);
    ASSERT_EQ(footer.getComponentAt(footerTop), &footer) << "the strip above the footer's children";
    drag(footer, footerTop, footer.localPointToGlobal(footerTop) + juce::Point<int>(-60, -20));
    EXPECT_EQ(window->getPosition(), start + juce::Point<int>(-20, 10));
}

TEST_F(MainWindowTest, DraggingNeverLiftsTheWindowAboveTheScreenAndKeepsItsSidesReachable)
{
    KEL_REQUIRE_DISPLAY();
    ASSERT_NE(content, nullptr);
    auto& toolbar = content->getToolbar();
    const int width = window->getWidth();
    // The toolbar's margins are empty at both ends.
    const juce::Point<int> leftEnd(3, toolbar.getHeight() / 2);
    const juce::Point<int> rightEnd(toolbar.getWidth() - 3, toolbar.getHeight() / 2);
    ASSERT_EQ(toolbar.getComponentAt(leftEnd), &toolbar);
    ASSERT_EQ(toolbar.getComponentAt(rightEnd), &toolbar);

    placeWindow(300, 200);
    drag(toolbar, leftEnd, { toolbar.localPointToGlobal(leftEnd).x, screen().getY() });
    EXPECT_EQ(window->getY(), screen().getY()) << "the title bar stays on screen";
    EXPECT_EQ(window->getX(), 300);

    placeWindow(screen().getRight() - width - 20, 200);
    drag(toolbar, rightEnd, { screen().getX(), toolbar.localPointToGlobal(rightEnd).y });
    EXPECT_EQ(window->getX(), screen().getX() + 16 - width) << "16 pixels stay at the left edge";
    EXPECT_EQ(window->getY(), 200);

    placeWindow(screen().getX() + 20, 200);
    drag(toolbar, leftEnd, { screen().getRight() - 1, toolbar.localPointToGlobal(leftEnd).y });
    EXPECT_EQ(window->getX(), screen().getRight() - 16) << "16 pixels stay at the right edge";
}

namespace
{
// Whether the tooltip window shows this tip: it looks exactly as the tip drawn on its own.
bool showsTip(juce::TooltipWindow& tooltipWindow, const juce::String& tip)
{
    if (! tooltipWindow.isVisible() || tooltipWindow.getWidth() <= 0 || tooltipWindow.getHeight() <= 0)
        return false;
    const auto shown = tooltipWindow.createComponentSnapshot(tooltipWindow.getLocalBounds());
    juce::Image expected(juce::Image::ARGB, tooltipWindow.getWidth(), tooltipWindow.getHeight(), true);
    {
        juce::Graphics g(expected);
        tooltipWindow.getLookAndFeel().drawTooltip(g, tip, expected.getWidth(), expected.getHeight());
    }
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (shown.getPixelAt(x, y) != expected.getPixelAt(x, y))
                return false;
    return true;
}
}

// The title bar's buttons belong to the window, not to the content; their tips show all the same,
// and the tooltip window goes once the mouse has left the window.
TEST_F(MainWindowTest, TheCloseButtonShowsItsTipAndTheTooltipWindowGoesWithTheMouse)
{
    KEL_REQUIRE_DISPLAY();
    ASSERT_NE(content, nullptr);
    placeWindow(300, 100);
    waitUntilMapped(*window);
    ASSERT_TRUE(makeActive(*window)) << "tips show only while kel is the active program";

    auto* closeButton = window->getCloseButton();
    ASSERT_NE(closeButton, nullptr);
    ASSERT_TRUE(closeButton->getTooltip().isNotEmpty());
    UserInput input;
    ASSERT_TRUE(input.isAvailable());
    const auto outside = window->getScreenBounds().getTopLeft() + juce::Point<int>(-100, 50);
    // Like the jump onto the button below, a jump out is one event the window can miss: the
    // pointer moves on a pixel at a time until the window knows it has gone.
    int nudges = 0;
    const auto moveOut = [&] {
        if (window->isMouseOverOrDragging(true))
            input.moveTo(outside + juce::Point<int>(++nudges % 2, 0));
        return content->getTooltipWindow() == nullptr;
    };
    input.moveTo(outside);
    ASSERT_TRUE(waitFor(moveOut)) << "nothing polls the mouse while it is elsewhere";

    // Straight from outside onto the button, never over the content.
    const auto onTheButton = closeButton->getScreenBounds().getCentre();
    input.moveTo(onTheButton);
    EXPECT_TRUE(waitFor([&] {
        // A single jump of the pointer is one motion event, which the window can miss while the
        // window manager shifts the focus; a hand makes many. Until the window has seen the
        // pointer, it moves a pixel, as a hand would; then it rests, for the tip to show.
        if (! window->isMouseOverOrDragging(true))
            input.moveTo(onTheButton + juce::Point<int>(++nudges % 2, 0));
        auto* tooltipWindow = content->getTooltipWindow();
        // The framework may take a late focus event for a loss; it would then hide every tip.
        return makeActive(*window) && tooltipWindow != nullptr && showsTip(*tooltipWindow, closeButton->getTooltip());
    })) << "the window saw the pointer: " << window->isMouseOverOrDragging(true) << ", after " << nudges << " nudges";

    input.moveTo(outside);
    EXPECT_TRUE(waitFor(moveOut));
}

TEST_F(MainWindowTest, AClickOnAToastShowsTheHiddenWindow)
{
    KEL_REQUIRE_DISPLAY();
    ASSERT_NE(content, nullptr);
    Settings::set("show_alert_when_download_finishes", "1");
    Settings::set("auto_clear_finished_downloads", "0");
    window->setVisible(false);
    pump();

    DownloadStatus finished;
    finished.status = DownloadStatus::finished;
    finished.info.destination = home.getFolder().getChildFile("film.mkv").getFullPathName();
    content->onDownloadComplete(finished);

    SystemNotification* toast = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* shown = dynamic_cast<SystemNotification*>(juce::Desktop::getInstance().getComponent(i)))
            toast = shown;
    ASSERT_NE(toast, nullptr);
    EXPECT_FALSE(window->isVisible());

    const juce::Point<float> text(80.0f, 30.0f);
    const auto now = juce::Time::getCurrentTime();
    toast->mouseUp(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), text, {}, 1.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, toast, toast, now, text, now, 1, false));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(processType.switches.back(), true) << "shown as a regular application again";
}
