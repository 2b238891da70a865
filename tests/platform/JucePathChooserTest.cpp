// Real windows: the chooser runs its own modal loop on the test display.
#include <gtest/gtest.h>

#include "JucePathChooser.h"
#include "SettledWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
class PlainWindow : public juce::DocumentWindow
{
public:
    explicit PlainWindow(juce::Rectangle<int> area) : juce::DocumentWindow("Below", juce::Colours::darkgrey, 0)
    {
        setUsingNativeTitleBar(false);
        setBounds(area);
        setVisible(true);
    }
};

juce::FileChooserDialogBox* findChooserWindow()
{
    for (int index = 0; index < juce::TopLevelWindow::getNumTopLevelWindows(); ++index)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(juce::TopLevelWindow::getTopLevelWindow(index)))
            return box;
    return nullptr;
}

// Runs a chooser; from inside its modal loop, waits until the window system shows the chooser,
// notes where, and cancels it as the user would.
std::optional<juce::Rectangle<int>> chooserPlace(const std::function<std::optional<juce::File>()>& choose)
{
    std::optional<juce::Rectangle<int>> place;
    juce::MessageManager::callAsync([&place] {
        juce::FileChooserDialogBox* box = nullptr;
        if (! SettledWindow::waitFor([&] { return (box = findChooserWindow()) != nullptr && box->isShowing(); }))
            return;
        if (SettledWindow::waitUntilSettled(*box))
            place = box->getScreenBounds();
        box->exitModalState(0);
    });
    EXPECT_FALSE(choose().has_value()) << "cancelled";
    return place;
}

void expectCentredOver(const std::optional<juce::Rectangle<int>>& place, juce::Component& below)
{
    ASSERT_TRUE(place.has_value()) << "the chooser never showed";
    const auto offset = place->getCentre() - below.getScreenBounds().getCentre();
    EXPECT_LE(std::abs(offset.x), 1) << place->toString();
    EXPECT_LE(std::abs(offset.y), 1) << place->toString();
}
}

// The chooser opens over the program's window, or over the dialog that asked for it, whether or
// not that window has the focus: never in a corner of the screen.
TEST(JucePathChooser, OpensOverTheWindowBelowIt)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    JucePathChooser chooser;
    const auto start = juce::File::getSpecialLocation(juce::File::tempDirectory);

    PlainWindow main({ 30, 40, 700, 560 });
    ASSERT_TRUE(SettledWindow::waitUntilSettled(main));
    expectCentredOver(chooserPlace([&] { return chooser.chooseFolder("Choose a folder to save...", start); }), main);

    PlainWindow dialog({ 480, 200, 720, 480 });
    ASSERT_TRUE(SettledWindow::waitUntilSettled(dialog));
    dialog.enterModalState(false);
    expectCentredOver(chooserPlace([&] { return chooser.chooseFileToSave("Move Download", start, true); }), dialog);
    dialog.exitModalState(0);
}
