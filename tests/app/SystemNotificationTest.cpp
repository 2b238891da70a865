#include "AppTestSupport.h"

#include "DialogComponent.h"
#include "SystemNotification.h"
#include "UserInput.h"

#include <functional>

namespace
{
struct RecordingListener : SystemNotification::Listener
{
    RecordingListener(std::vector<int>& sharedOrder, int ownId) : order(sharedOrder), id(ownId) {}
    void onNotificationClicked(SystemNotification*) override { order.push_back(id); }
    std::vector<int>& order;
    int id;
};

juce::MouseEvent pressOn(juce::Component& component, juce::Point<float> position)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &component, &component, juce::Time::getCurrentTime(), position,
                            juce::Time::getCurrentTime(), 1, false);
}

bool hasNonBackgroundPixel(const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y) != juce::Colour(0xff282829))
                return true;
    return false;
}
}

class SystemNotificationTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        SystemNotification::closeAll();
        ShellFixture::TearDown();
    }
};

TEST_F(SystemNotificationTest, IconPictureOnlyForSuccessAndError)
{
    for (const auto& [icon, drawn] : std::vector<std::pair<int, bool>> { { 0, true }, { 1, true }, { 7, false } })
    {
        SystemNotification toast("Title", "Message", icon);
        toast.setSize(325, 60);
        EXPECT_EQ(toast.getIconButton().getBounds(), juce::Rectangle<int>(10, 5, 40, 50));
        const auto image = toast.createComponentSnapshot(toast.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(hasNonBackgroundPixel(image, { 12, 10, 36, 40 }), drawn) << icon;
        EXPECT_TRUE(hasNonBackgroundPixel(image, { 55, 15, 100, 30 })) << "text keeps its place";
    }
}

TEST_F(SystemNotificationTest, SlidesToTheTopRightOfTheUserAreaAndClosesWithoutTellingListeners)
{
    KEL_REQUIRE_DISPLAY();
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    std::vector<int> order;
    RecordingListener listener(order, 1);

    // Shown long enough that a slow machine sees the slide end before the toast closes.
    juce::Component::SafePointer<SystemNotification> toast(SystemNotification::show("Done", "file.zip", 0, 600000));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->getWidth(), SystemNotification::startWidth);
    ASSERT_TRUE(waitFor([&] { return toast != nullptr && toast->getWidth() == SystemNotification::finalWidth; }));
    EXPECT_EQ(toast->getBounds(), juce::Rectangle<int>(userArea.getRight() - 10 - 325, userArea.getY() + 10, 325, 60));
    SystemNotification::closeAll();

    // A short-lived one closes by itself, and tells no listener.
    juce::Component::SafePointer<SystemNotification> shortLived(SystemNotification::show("Done", "file.zip", 0, 300));
    ASSERT_NE(shortLived, nullptr);
    shortLived->addListener(&listener);
    EXPECT_TRUE(waitFor([&] { return shortLived == nullptr; }));
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(SystemNotification::getNumOpen(), 0);
}

TEST_F(SystemNotificationTest, ClickTellsBothListenersInOrderAndDeletesOnce)
{
    KEL_REQUIRE_DISPLAY();
    std::vector<int> order;
    RecordingListener first(order, 1);
    RecordingListener second(order, 2);
    juce::Component::SafePointer<SystemNotification> toast(SystemNotification::show("Done", "file.zip", 1));
    toast->addListener(&first);
    toast->addListener(&second);

    toast->mouseDown(pressOn(*toast, { 80.0f, 30.0f }));
    EXPECT_TRUE(order.empty()) << "the press alone does nothing";
    toast->mouseUp(pressOn(*toast, { 80.0f, 30.0f }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(toast, nullptr);
    EXPECT_EQ(SystemNotification::getNumOpen(), 0);
}

TEST_F(SystemNotificationTest, PressWithoutListenerOrOnTheIconChangesNothing)
{
    KEL_REQUIRE_DISPLAY();
    juce::Component::SafePointer<SystemNotification> lonely(SystemNotification::show("A", "b", 0));
    lonely->mouseDown(pressOn(*lonely, { 80.0f, 30.0f }));
    lonely->mouseUp(pressOn(*lonely, { 80.0f, 30.0f }));
    EXPECT_NE(lonely, nullptr);

    std::vector<int> order;
    RecordingListener listener(order, 1);
    juce::Component::SafePointer<SystemNotification> toast(SystemNotification::show("A", "b", 0));
    toast->addListener(&listener);
    pump(300);
    // The icon button takes presses on its own area, so the toast never sees them.
    auto& icon = toast->getIconButton();
    EXPECT_EQ(toast->getComponentAt(icon.getBounds().getCentre()), &icon);
    icon.triggerClick();
    pump(50);
    EXPECT_NE(toast, nullptr);
    EXPECT_TRUE(order.empty());
}

TEST_F(SystemNotificationTest, CloseAllDeletesEveryOpenToastWithoutTellingListeners)
{
    KEL_REQUIRE_DISPLAY();
    std::vector<int> order;
    RecordingListener listener(order, 1);
    juce::Component::SafePointer<SystemNotification> a(SystemNotification::show("A", "a", 0));
    a->addListener(&listener);
    EXPECT_EQ(SystemNotification::getNumOpen(), 1);

    SystemNotification::closeAll();
    EXPECT_EQ(a, nullptr);
    EXPECT_TRUE(order.empty());
    pump(100);
}

TEST_F(SystemNotificationTest, ANewerToastClosesTheOnesItCovers)
{
    KEL_REQUIRE_DISPLAY();
    std::vector<int> order;
    RecordingListener listener(order, 1);
    juce::Component::SafePointer<SystemNotification> older(SystemNotification::show("A", "a", 0));
    older->addListener(&listener);

    juce::Component::SafePointer<SystemNotification> newer;
    for (int i = 0; i < 200; ++i)
        newer = SystemNotification::show("Added", "file " + juce::String(i), 0);

    EXPECT_EQ(older, nullptr);
    EXPECT_NE(newer, nullptr);
    EXPECT_EQ(SystemNotification::getNumOpen(), 1);
    EXPECT_TRUE(order.empty()) << "a covered toast closes like one whose time is up";
}

namespace
{
// A window of the program the user works in: a text field with the keyboard focus and a button.
struct WorkWindow : juce::Component
{
    WorkWindow()
    {
        addAndMakeVisible(editor);
        addAndMakeVisible(button);
        button.setWantsKeyboardFocus(false);
        button.onClick = [this] { ++clicks; };
        setBounds(60, 200, 400, 200);
        editor.setBounds(20, 20, 360, 30);
        button.setBounds(20, 100, 160, 40);
        addToDesktop(0);
        setVisible(true);
        toFront(true);
    }

    ~WorkWindow() override { removeFromDesktop(); }

    juce::TextEditor editor;
    juce::TextButton button { "Cancel" };
    int clicks = 0;
};
}

class ToastInputTest : public SystemNotificationTest
{
protected:
    void SetUp() override
    {
        SystemNotificationTest::SetUp();
        if (! input.isAvailable())
            GTEST_SKIP() << "needs an X display with the XTEST extension";
        window = std::make_unique<WorkWindow>();
        ASSERT_TRUE(waitFor([this] {
            if (! window->editor.hasKeyboardFocus(false))
                window->editor.grabKeyboardFocus();
            return window->editor.hasKeyboardFocus(false) && window->getPeer()->isFocused();
        }));
    }

    void TearDown() override
    {
        window.reset();
        SystemNotificationTest::TearDown();
    }

    bool waitUntilSlidIn(SystemNotification* toast)
    {
        juce::Component::SafePointer<SystemNotification> safe(toast);
        return waitFor([&] { return safe != nullptr && safe->getWidth() == SystemNotification::finalWidth; });
    }

    // A key typed now reaches the editor the user was typing into.
    bool keysReachTheEditor()
    {
        const auto before = window->editor.getText();
        input.typeLetterA();
        return waitFor([&] { return window->editor.getText() == before + "a"; });
    }

    // Long enough that no toast of a test closes by time on a loaded machine.
    static constexpr int displayMilliseconds = 120000;

    UserInput input;
    std::unique_ptr<WorkWindow> window;
};

TEST_F(ToastInputTest, ToastsShownWhileTheUserTypesLeaveTheKeysToTheEditor)
{
    KEL_REQUIRE_DISPLAY();
    for (int i = 0; i < 20; ++i)
    {
        SystemNotification::show("Added", "file " + juce::String(i) + ".iso", 0);
        pump(10);
    }
    EXPECT_TRUE(keysReachTheEditor());
    EXPECT_TRUE(window->editor.hasKeyboardFocus(false));
}

TEST_F(ToastInputTest, AClickOnAToastLeavesTheFocusAndTheNextClickToTheWindowBelow)
{
    KEL_REQUIRE_DISPLAY();
    std::vector<int> order;
    RecordingListener listener(order, 1);
    juce::Component::SafePointer<SystemNotification> toast(
        SystemNotification::show("New download", "link", 0, displayMilliseconds));
    toast->addListener(&listener);
    ASSERT_TRUE(waitUntilSlidIn(toast));

    input.clickAt(toast->getScreenBounds().getTopLeft() + juce::Point<int>(200, 30));
    ASSERT_TRUE(waitFor([&] { return order.size() == 1 && toast == nullptr; }));

    EXPECT_TRUE(keysReachTheEditor()) << "the window the user typed into keeps the keyboard focus";
    input.clickAt(window->button.getScreenBounds().getCentre());
    EXPECT_TRUE(waitFor([&] { return window->clicks == 1; })) << "the first click after the toast's counts";
}

// A toast the user is pressing stays until the release and takes the click, whether a newer toast
// opens meanwhile or its own time runs out; the first click after it reaches the window below.
TEST_F(ToastInputTest, APressedToastStaysUntilTheReleaseAndTakesItsClick)
{
    KEL_REQUIRE_DISPLAY();
    using Toast = juce::Component::SafePointer<SystemNotification>;
    constexpr int shortDisplayMilliseconds = 3000;
    Toast newer;
    struct Case
    {
        const char* what;
        int displayTime;
        std::function<void(Toast& pressed, juce::uint32 shownAt, int displayTime)> whilePressed;
    };
    const std::vector<Case> cases {
        { "its time runs out", shortDisplayMilliseconds,
          [&](Toast& pressed, juce::uint32 shownAt, int displayTime) {
              waitFor([&] {
                  return pressed == nullptr || juce::Time::getMillisecondCounter() > shownAt + 2 * (juce::uint32) displayTime;
              });
          } },
        { "a newer toast opens", displayMilliseconds,
          [&](Toast&, juce::uint32, int) { newer = SystemNotification::show("Added", "file.iso", 0, displayMilliseconds); } },
    };
    int clicksBelow = 0;
    for (const auto& [what, displayTime, whilePressed] : cases)
    {
        std::vector<int> order;
        RecordingListener listener(order, 1);
        Toast pressed;
        juce::uint32 shownAt = 0;
        int shownFor = displayTime;
        // On a loaded machine the slide-in can take most of a short display time: a toast that
        // closed by time before it could be pressed is shown again for twice as long.
        for (;;)
        {
            ASSERT_LE(shownFor, 4 * displayTime) << what << ": no toast stayed long enough to be pressed";
            shownAt = juce::Time::getMillisecondCounter();
            Toast toast(SystemNotification::show("New download", "link", 0, shownFor));
            toast->addListener(&listener);
            waitFor([&] { return toast == nullptr || toast->getWidth() == SystemNotification::finalWidth; });
            if (toast != nullptr)
            {
                input.pressAt(toast->getScreenBounds().getTopLeft() + juce::Point<int>(200, 30));
                waitFor([&] { return toast == nullptr || toast->isMouseButtonDown(true); });
                if (toast != nullptr)
                {
                    pressed = toast;
                    break;
                }
                input.release();
            }
            shownFor *= 2;
        }
        whilePressed(pressed, shownAt, shownFor);
        EXPECT_NE(pressed, nullptr) << what << ": kept until the release";
        input.release();
        EXPECT_TRUE(waitFor([&] { return order.size() == 1 && pressed == nullptr; })) << what;

        input.clickAt(window->button.getScreenBounds().getCentre());
        ++clicksBelow;
        EXPECT_TRUE(waitFor([&] { return window->clicks == clicksBelow; }))
            << what << ": the first click after the toast's counts";
    }
    EXPECT_NE(newer, nullptr) << "the newer toast stays";
}

namespace
{
struct ActingListener : SystemNotification::Listener
{
    explicit ActingListener(std::function<void()> toRun) : action(std::move(toRun)) {}
    void onNotificationClicked(SystemNotification*) override { action(); }
    std::function<void()> action;
};

struct OpenedDialog : DialogComponent
{
    OpenedDialog() { setSize(300, 200); }
};
}

// The clipboard's toast opens the add dialog, which the user closes from the keyboard: the pointer
// still rests where that toast was clicked when the next toast slides in under it, and is clicked
// there without a move. Every such click runs its toast's action once.
TEST_F(ToastInputTest, ToastsClickedAtTheSameRestingSpotEachActOnce)
{
    KEL_REQUIRE_DISPLAY();
    OpenedDialog dialog;
    std::vector<int> actions;
    int round = 0;
    ActingListener listener([&] {
        actions.push_back(round);
        dialog.openDialogWindow("Add");
    });

    constexpr int rounds = 4;
    for (; round < rounds; ++round)
    {
        juce::Component::SafePointer<SystemNotification> toast(
            SystemNotification::show("New download", "link", 0, displayMilliseconds));
        toast->addListener(&listener);
        ASSERT_TRUE(waitUntilSlidIn(toast)) << round;

        input.clickAt(toast->getScreenBounds().getTopLeft() + juce::Point<int>(200, 30));
        ASSERT_TRUE(waitFor([&] { return toast == nullptr && dialog.getDialogWindow() != nullptr; })) << round;
        EXPECT_EQ(actions.size(), static_cast<size_t>(round + 1)) << round;
        auto* window = dialog.getDialogWindow();
        ASSERT_TRUE(waitFor([&] { return window->isShowing(); })) << round;
        window->setVisible(false); // what Escape does

    }
    EXPECT_EQ(actions, (std::vector<int> { 0, 1, 2, 3 }));
}
