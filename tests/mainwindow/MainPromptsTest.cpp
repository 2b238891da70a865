// A real alert window: this runs under the test display that scripts/test starts.
#include "MainWindowTestSupport.h"

namespace
{
bool deliverUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    return condition();
}

juce::Button* findButton(juce::Component& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

void clickThroughPeer(juce::Component& target)
{
    auto* peer = target.getPeer();
    const auto position = peer->getComponent().getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(mouse, position, juce::ModifierKeys(), 0.0f, 0.0f, now);
    peer->handleMouseEvent(mouse, position, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now + 1);
    peer->handleMouseEvent(mouse, position, juce::ModifierKeys(), 0.0f, 0.0f, now + 2);
}
}

using UpdateQuestion = MainWindowFixture;

// A Return or Space typed into the question, as a user typing elsewhere would when it pops up,
// answers nothing; a click on Update Now does.
TEST_F(UpdateQuestion, OnlyAClickStartsTheUpdate)
{
    KEL_REQUIRE_DISPLAY();
    bool stayedOpen = false;
    juce::MessageManager::callAsync([&] {
        auto* question = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        auto* peer = question != nullptr ? question->getPeer() : nullptr;
        auto* updateNow = question != nullptr ? findButton(*question, tr("Update_UpdateNow")) : nullptr;
        if (peer == nullptr || updateNow == nullptr)
        {
            ADD_FAILURE() << "no update question showing";
            if (question != nullptr)
                question->exitModalState(UpdateChoice::dismissed);
            return;
        }
        // Once the window has the focus, the framework hands it on inside the window, as it does
        // when the window system's focus event arrives.
        EXPECT_TRUE(deliverUntil([&] {
            peer->grabFocus();
            return peer->isFocused();
        }));
        question->grabKeyboardFocus();
        for (const auto& key : { juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::spaceKey) })
            peer->handleKeyPress(key);
        // A button reacts to a key through a message of its own, which comes before this one.
        bool keysHandled = false;
        juce::MessageManager::callAsync([&] { keysHandled = true; });
        deliverUntil([&] { return keysHandled; });
        stayedOpen = question->isCurrentlyModal();
        if (stayedOpen)
            clickThroughPeer(*updateNow);
    });
    EXPECT_EQ(AlertWindowPrompts().askToUpdate(), UpdateChoice::updateNow);
    EXPECT_TRUE(stayedOpen);
}
