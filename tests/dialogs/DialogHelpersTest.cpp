// The small pieces the queue, schedule and settings dialogs are built from.
#include "BuildDate.h"
#include "ProxyPortRules.h"
#include "SimpleListBox.h"
#include "TypingPauseStore.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

TEST(BuildDateTest, CompilerDateIsShownAsDayMonthYear)
{
    EXPECT_EQ(BuildDate::fromCompilerDate("Dec 12 2026"), "12 Dec 2026");
    EXPECT_EQ(BuildDate::fromCompilerDate("Mar  2 2027"), "2 Mar 2027");
    EXPECT_EQ(BuildDate::fromCompilerDate("garbage"), "garbage");

    const auto today = BuildDate::text();
    const auto words = juce::StringArray::fromTokens(today, " ", {});
    ASSERT_EQ(words.size(), 3) << today;
    EXPECT_FALSE(words[0].startsWithChar('0'));
    EXPECT_GE(words[0].getIntValue(), 1);
    EXPECT_LE(words[0].getIntValue(), 31);
    EXPECT_TRUE(juce::StringArray({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" })
                    .contains(words[1]));
    EXPECT_EQ(words[2].length(), 4);
}

TEST(ProxyPortRulesTest, DefaultPortsAndLeavingAndTypedTexts)
{
    EXPECT_EQ(ProxyPortRules::defaultPortForType(1), 8888);
    EXPECT_EQ(ProxyPortRules::defaultPortForType(2), 1080);
    EXPECT_EQ(ProxyPortRules::defaultPortForType(3), 1080);
    EXPECT_EQ(ProxyPortRules::defaultPortForType(0), 80);

    const struct
    {
        const char* text;
        std::optional<int> leaving; // with an HTTP proxy
        std::optional<int> typed;
    } cases[] = {
        { "3128", 3128, 3128 },
        { "", 8888, std::nullopt },
        { "0", 8888, std::nullopt },
        { "abc", 8888, std::nullopt },
        { "8080abc", 8080, std::nullopt },
        { " 8080", 8080, std::nullopt },
        { "65535", 65535, 65535 },
        { "65536", std::nullopt, std::nullopt },
        { "70000", std::nullopt, std::nullopt },
        { "-5", std::nullopt, std::nullopt },
        { "99999999999999999999", std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(ProxyPortRules::portForLeavingText(testCase.text, 1), testCase.leaving) << testCase.text;
        EXPECT_EQ(ProxyPortRules::portForTypedText(testCase.text), testCase.typed) << testCase.text;
    }
}

TEST(ProxyPortRulesTest, AnyLoginInTheAddressIsFound)
{
    EXPECT_TRUE(ProxyPortRules::hasUserInfo("user:secret@proxy.example:3128"));
    EXPECT_TRUE(ProxyPortRules::hasUserInfo("http://user:secret@proxy.example"));
    EXPECT_TRUE(ProxyPortRules::hasUserInfo("socks5://user@[::1]:1080"));
    // Passwords with the characters that end an authority would otherwise be stored in the clear.
    EXPECT_TRUE(ProxyPortRules::hasUserInfo("http://bob:p#ss@proxy.example:3128"));
    EXPECT_TRUE(ProxyPortRules::hasUserInfo("bob:pa/ss@proxy.example:3128"));
    EXPECT_TRUE(ProxyPortRules::hasUserInfo("http://bob:p?ss@proxy.example"));
    EXPECT_FALSE(ProxyPortRules::hasUserInfo("http://proxy.example:3128/"));
    EXPECT_FALSE(ProxyPortRules::hasUserInfo("[::1]:3128"));
    EXPECT_FALSE(ProxyPortRules::hasUserInfo(""));
}

namespace
{
class TypingPauseStoreTest : public ::testing::Test
{
protected:
    std::vector<std::pair<int, bool>> stores;
    TypingPauseStore typing { [this](int fieldId, bool leaving) { stores.emplace_back(fieldId, leaving); }, 20 };

    static void pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }
};
}

TEST_F(TypingPauseStoreTest, StoresOnceAfterThePauseAndAgainOnLeaving)
{
    typing.edited(7);
    typing.edited(7);
    EXPECT_TRUE(stores.empty());
    pump(200);
    EXPECT_EQ(stores, (std::vector<std::pair<int, bool>> { { 7, false } }));

    typing.left(7);
    typing.left(7);
    EXPECT_EQ(stores, (std::vector<std::pair<int, bool>> { { 7, false }, { 7, true } }));
    typing.left(8); // never edited
    EXPECT_EQ(stores.size(), 2u);
}

TEST_F(TypingPauseStoreTest, PendingStoreComesFirstAndForgottenFieldsStoreNothing)
{
    typing.edited(3);
    typing.edited(8);
    typing.forget(8);
    typing.storePending();
    EXPECT_EQ(stores, (std::vector<std::pair<int, bool>> { { 3, false } }));
    pump(100);
    EXPECT_EQ(stores.size(), 1u);

    typing.leaveAll();
    EXPECT_EQ(stores, (std::vector<std::pair<int, bool>> { { 3, false }, { 3, true } }));
    EXPECT_FALSE(typing.wasEdited(3));
}

namespace
{
struct SelectionRecorder : SimpleListBox::Listener
{
    std::vector<int> selectedIds;
    void onSelectedItemsChanged(SimpleListBox* list) override { selectedIds.push_back(list->getFirstSelectedId(-1)); }
};
}

TEST(SimpleListBoxTest, EverySelectionIsReportedAndABackgroundClickClearsIt)
{
    SimpleListBox list;
    list.items = { { "Main", 1 }, { "Second", 4 } };
    list.updateContent();
    list.setBounds(0, 0, 200, 300);
    SelectionRecorder recorder;
    list.addListener(&recorder);

    list.setSelectedRow(1);
    list.setSelectedRow(1); // no change, still reported
    list.selectRow(0);      // a change made by the list itself
    EXPECT_EQ(recorder.selectedIds, (std::vector<int> { 4, 4, 1 }));

    // A click below the last row.
    const auto position = juce::Point<float>(100.0f, 250.0f);
    auto* viewport = list.getViewport();
    juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(), 0.0f, 0.0f,
                           0.0f, 0.0f, 0.0f, viewport, viewport, juce::Time::getCurrentTime(), position,
                           juce::Time::getCurrentTime(), 1, false);
    list.mouseUp(click);
    EXPECT_EQ(recorder.selectedIds.back(), -1);
    EXPECT_EQ(list.getNumSelectedRows(), 0);

    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::black);
    juce::Image image(juce::Image::ARGB, 200, 300, true);
    list.setSelectedRow(0);
    {
        juce::Graphics g(image);
        list.paintEntireComponent(g, false);
    }
    const auto expected = juce::Colours::black.overlaidWith(juce::Colour(SimpleListBox::selectedRowColour));
    const auto painted = image.getPixelAt(150, 5);
    EXPECT_NEAR(painted.getRed(), expected.getRed(), 2);
    EXPECT_NEAR(painted.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR(painted.getBlue(), expected.getBlue(), 2);
    EXPECT_EQ(image.getPixelAt(150, 200), juce::Colours::black); // below the rows
    list.removeListener(&recorder);
}
