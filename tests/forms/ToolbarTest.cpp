#include "FormTestSupport.h"

#include "KelToolbarBase.h"
#include "QueueSettingsToolbar.h"
#include "QueueSettingsToolbarCommand.h"

namespace
{
using Bounds = juce::Rectangle<int>;

// A black square: the toolbar recolours the artwork's opaque black.
const char* const blackSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
<rect x="0" y="0" width="10" height="10" fill="#000000"/></svg>)";

class TestToolbar : public KelToolbarBase
{
public:
    TestToolbar(int size, int gapBetween, int xMarginEachEnd, int y)
    {
        buttonSize = size;
        gap = gapBetween;
        xMargin = xMarginEachEnd;
        yMargin = y;
    }

    void addLeft(int id) { addLeftButton(id, blackSquare, static_cast<int>(strlen(blackSquare)), "tip"); }
    void addRight(int id) { addRightButton(id, blackSquare, static_cast<int>(strlen(blackSquare)), "tip"); }
};

class RecordingToolbarListener : public KelToolbarListener
{
public:
    RecordingToolbarListener(std::vector<std::pair<int, int>>& log, int name) : log(log), name(name) {}
    void toolbarItemClicked(int commandId) override { log.push_back({ name, commandId }); }

private:
    std::vector<std::pair<int, int>>& log;
    const int name;
};
}

TEST(Toolbar, LayoutTable)
{
    struct Case
    {
        const char* what;
        int width;
        int height;
        std::vector<int> left;
        std::vector<int> right;
        std::vector<Bounds> expected; // left buttons, then right buttons
    };
    const std::vector<Case> cases {
        { "100 px: the third button narrowed, the rest 0 wide", 100, 50, { 1, 2, 3, 4 }, { 5 },
          { { 10, 15, 18, 18 }, { 43, 15, 18, 18 }, { 76, 15, 14, 18 }, { 90, 15, 0, 18 }, { 90, 15, 0, 18 } } },
        { "400 px: the right group from the right end", 400, 50, { 1 }, { 7, 9, 12, 13 },
          { { 10, 15, 18, 18 }, { 372, 15, 18, 18 }, { 339, 15, 18, 18 }, { 306, 15, 18, 18 },
            { 273, 15, 18, 18 } } },
        { "lower than yMargin", 400, 9, { 1 }, {}, { { 10, 9, 18, 18 } } },
    };
    for (const auto& c : cases)
    {
        TestToolbar toolbar(18, 15, 10, 15);
        for (const int id : c.left)
            toolbar.addLeft(id);
        for (const int id : c.right)
            toolbar.addRight(id);
        toolbar.setSize(c.width, c.height);

        std::vector<Bounds> actual;
        for (auto* button : toolbar.leftButtons)
            actual.push_back(button->getBounds());
        for (auto* button : toolbar.rightButtons)
            actual.push_back(button->getBounds());
        EXPECT_EQ(actual, c.expected) << c.what;
    }
}

TEST(Toolbar, ClickReachesEveryListenerInOrder)
{
    TestToolbar toolbar(18, 15, 10, 15);
    toolbar.addLeft(4);
    toolbar.addRight(9);
    std::vector<std::pair<int, int>> log;
    RecordingToolbarListener first(log, 1);
    RecordingToolbarListener second(log, 2);

    toolbar.buttons[4]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(log.empty()) << "no listener, nothing to tell";

    toolbar.listeners.add(&first);
    toolbar.listeners.add(&second);
    toolbar.buttons[9]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(log, (std::vector<std::pair<int, int>> { { 1, 9 }, { 2, 9 } }));
}

TEST(Toolbar, BlackArtworkPaintsInTheIconColour)
{
    TestToolbar toolbar(18, 15, 10, 15);
    toolbar.addLeft(1);
    toolbar.setSize(100, 50);
    auto& button = *toolbar.leftButtons[0];
    EXPECT_EQ(button.getName(), "KelToolbarButton");
    EXPECT_EQ(button.commandId, 1);

    const auto image = toolbar.createComponentSnapshot(toolbar.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), 0xff202020u);
    const auto centre = image.getPixelAt(19, 24);
    // 0xe1ffffff over 0xff202020.
    EXPECT_NEAR(centre.getRed(), 0x20 + (0xff - 0x20) * 0xe1 / 0xff, 2);

    button.setEnabled(false);
    const auto faded = toolbar.createComponentSnapshot(toolbar.getLocalBounds()).getPixelAt(19, 24);
    EXPECT_LT(faded.getRed(), centre.getRed());
}

TEST(Toolbar, QueueSettingsToolbarHasAddAndDelete)
{
    registerLanguagePacksOnce();
    QueueSettingsToolbar toolbar;
    EXPECT_EQ(toolbar.buttonSize, 14);
    EXPECT_EQ(toolbar.gap, 10);
    EXPECT_EQ(toolbar.xMargin, 10);
    EXPECT_EQ(toolbar.yMargin, 7);
    ASSERT_EQ(toolbar.leftButtons.size(), 2);
    EXPECT_TRUE(toolbar.rightButtons.isEmpty());

    auto* add = toolbar.buttons.at(QueueSettingsToolbarCommand::addQueue);
    auto* remove = toolbar.buttons.at(QueueSettingsToolbarCommand::deleteQueue);
    EXPECT_EQ(add, toolbar.leftButtons[0]);
    EXPECT_EQ(remove, toolbar.leftButtons[1]);
    EXPECT_EQ(add->getTooltip(), translated("Toolbar_AddQueue"));
    EXPECT_EQ(remove->getTooltip(), translated("Toolbar_DeleteQueue"));
    EXPECT_NE(add->getNormalImage(), nullptr) << "the embedded artwork parses";
    EXPECT_NE(remove->getNormalImage(), nullptr);

    toolbar.setSize(200, 30);
    EXPECT_EQ(add->getBounds(), Bounds(10, 7, 14, 14));
    EXPECT_EQ(remove->getBounds(), Bounds(34, 7, 14, 14));
}

// A window whose top edge is the toolbar, so a drag can carry it down to the screen's bottom.
TEST(Toolbar, DraggingKeepsTheWindowsTopOnScreenWithEnoughOfItToGrab)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    juce::Component window;
    TestToolbar toolbar(10, 5, 10, 5);
    window.addAndMakeVisible(toolbar);
    toolbar.setBounds(0, 0, 200, 20);
    window.setBounds(screen.getX() + 300, screen.getY() + 300, 200, 100);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto drag = [&](juce::Point<int> grab, juce::Point<int> to) {
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&](juce::Point<int> at) {
            return juce::MouseEvent(mouse, at.toFloat(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f,
                                    0.0f, 0.0f, 0.0f, 0.0f, &toolbar, &toolbar, now, grab.toFloat(), now, 1, at != grab);
        };
        mouse.setScreenPosition(toolbar.localPointToGlobal(grab).toFloat());
        toolbar.mouseDown(event(grab));
        mouse.setScreenPosition(to.toFloat());
        toolbar.mouseDrag(event(toolbar.getLocalPoint(nullptr, to)));
    };

    struct Case
    {
        const char* name;
        juce::Point<int> grab; // in the toolbar's empty margins
        juce::Point<int> to;
        juce::Point<int> expected;
    };
    const juce::Point<int> leftEnd(2, 2), rightEnd(197, 2);
    const std::vector<Case> cases {
        { "moved", leftEnd, { screen.getX() + 352, screen.getY() + 252 }, { screen.getX() + 350, screen.getY() + 250 } },
        { "top", leftEnd, { screen.getX() + 302, screen.getY() }, { screen.getX() + 300, screen.getY() } },
        { "bottom", leftEnd, { screen.getX() + 302, screen.getBottom() - 1 }, { screen.getX() + 300, screen.getBottom() - 24 } },
        { "left", rightEnd, { screen.getX(), screen.getY() + 302 }, { screen.getX() + 16 - 200, screen.getY() + 300 } },
        { "right", leftEnd, { screen.getRight() - 1, screen.getY() + 302 }, { screen.getRight() - 16, screen.getY() + 300 } },
    };
    for (const auto& c : cases)
    {
        window.setTopLeftPosition(screen.getX() + 300, screen.getY() + 300);
        ASSERT_EQ(toolbar.getComponentAt(c.grab), &toolbar);
        const auto offset = c.to - toolbar.localPointToGlobal(c.grab);
        drag(c.grab, c.to);
        EXPECT_EQ(window.getPosition(), c.expected) << c.name << " (pointer moved by " << offset.toString() << ")";
    }
}
