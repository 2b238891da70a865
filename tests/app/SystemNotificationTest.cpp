#include "AppTestSupport.h"

#include "SystemNotification.h"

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

    juce::Component::SafePointer<SystemNotification> toast(SystemNotification::show("Done", "file.zip", 0, 1500));
    ASSERT_NE(toast, nullptr);
    toast->addListener(&listener);
    EXPECT_EQ(toast->getWidth(), SystemNotification::startWidth);
    for (int i = 0; i < 50 && toast != nullptr && toast->getWidth() != SystemNotification::finalWidth; ++i)
        pump(20);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->getBounds(), juce::Rectangle<int>(userArea.getRight() - 10 - 325, userArea.getY() + 10, 325, 60));

    for (int i = 0; i < 200 && toast != nullptr; ++i)
        pump(20);
    EXPECT_EQ(toast, nullptr);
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

    toast->mouseDown(pressOn(*toast, { 200.0f, 30.0f }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(toast, nullptr);
    EXPECT_EQ(SystemNotification::getNumOpen(), 0);
}

TEST_F(SystemNotificationTest, PressWithoutListenerOrOnTheIconChangesNothing)
{
    KEL_REQUIRE_DISPLAY();
    juce::Component::SafePointer<SystemNotification> lonely(SystemNotification::show("A", "b", 0));
    lonely->mouseDown(pressOn(*lonely, { 200.0f, 30.0f }));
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
    juce::Component::SafePointer<SystemNotification> b(SystemNotification::show("B", "b", 1));
    a->addListener(&listener);
    EXPECT_EQ(SystemNotification::getNumOpen(), 2);

    SystemNotification::closeAll();
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(order.empty());
    pump(100);
}

TEST_F(SystemNotificationTest, FocusedEditorKeepsTheKeyboardFocus)
{
    KEL_REQUIRE_DISPLAY();
    juce::TextEditor editor;
    editor.setBounds(100, 100, 300, 30);
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.toFront(true);
    for (int i = 0; i < 50 && ! editor.hasKeyboardFocus(false); ++i)
    {
        editor.grabKeyboardFocus();
        pump(20);
    }
    ASSERT_TRUE(editor.hasKeyboardFocus(false));

    SystemNotification::show("Added", "file.iso", 0);
    pump(500);
    EXPECT_TRUE(editor.hasKeyboardFocus(false));
}
