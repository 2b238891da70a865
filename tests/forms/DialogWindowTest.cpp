// Real windows: these run under the test display that scripts/test starts.
#include "FormTestSupport.h"

#include "DialogComponent.h"
#include "OpeningPlace.h"
#include "SampleForm.h"
#include "SettledWindow.h"
#include "TextFormValue.h"

#include <memory>

namespace
{
class DialogWindowTest : public FormFixture
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display";
    }

    // Sends a key through the window's peer, so the real focus and key-listener path runs.
    static bool press(DialogComponent& content, const juce::KeyPress& key)
    {
        auto* window = content.getDialogWindow();
        if (window == nullptr || window->getPeer() == nullptr)
            return false;
        return window->getPeer()->handleKeyPress(key);
    }

    // Gives the editor the focus once the window has it.
    static bool focus(juce::TextEditor& editor)
    {
        for (int attempt = 0; attempt < 100 && ! editor.hasKeyboardFocus(false); ++attempt)
        {
            if (auto* peer = editor.getPeer())
                peer->grabFocus();
            editor.grabKeyboardFocus();
            deliverMessages(10);
        }
        return editor.hasKeyboardFocus(false);
    }

    static int windowsOnDesktop()
    {
        int count = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<juce::DialogWindow*>(juce::Desktop::getInstance().getComponent(i)) != nullptr)
                ++count;
        return count;
    }

    static const juce::KeyPress returnKey;
    static const juce::KeyPress escapeKey;
};

const juce::KeyPress DialogWindowTest::returnKey { juce::KeyPress::returnKey };
const juce::KeyPress DialogWindowTest::escapeKey { juce::KeyPress::escapeKey };

class PlainDialog : public DialogComponent
{
public:
    explicit PlainDialog(int buttons = 4, bool onTop = false, bool resizable = true)
        : buttons(buttons), onTop(onTop), resizable(resizable)
    {
        setSize(300, 200);
    }

    int getWindowButtons() override { return buttons; }
    juce::String getWindowTitle() override { return "Fallback title"; }
    bool isAlwaysOnTop() override { return onTop; }
    bool isResizable() override { return resizable; }

    const int buttons;
    const bool onTop;
    const bool resizable;
};

// A plain window of the program that dialogs open over, away from the screen's centre.
class OwnerWindow : public juce::DocumentWindow
{
public:
    explicit OwnerWindow(juce::Rectangle<int> area)
        : juce::DocumentWindow("Owner", juce::Colours::darkgrey, 0)
    {
        setUsingNativeTitleBar(false);
        setBounds(area);
        setVisible(true);
    }
};

using Kind = SampleForm::Report::Kind;

int pressesIn(const SampleForm& form)
{
    return static_cast<int>(std::count_if(form.reports.begin(), form.reports.end(),
                                          [](const auto& report) { return report.kind == Kind::dialogButton; }));
}

juce::TextEditor& editorOf(SampleForm& form, int fieldId)
{
    return dynamic_cast<TextFormValue&>(*form.values[fieldId]).editor;
}
}

TEST_F(DialogWindowTest, DefaultsAndTheTitleFallback)
{
    PlainDialog dialog;
    auto* window = dialog.openDialogWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Fallback title");
    EXPECT_TRUE(window->isCurrentlyModal());
    EXPECT_TRUE(window->isResizable());
    EXPECT_FALSE(window->isAlwaysOnTop());
    ASSERT_NE(window->getCloseButton(), nullptr);
    EXPECT_TRUE(window->getCloseButton()->isVisible());
    EXPECT_EQ(window->getMinimiseButton(), nullptr);
    EXPECT_EQ(window->getMaximiseButton(), nullptr);
    EXPECT_EQ(window->getContentComponent(), &dialog);

    dialog.openDialogWindow("Given title");
    EXPECT_EQ(dialog.getDialogWindow()->getName(), "Given title");
}

TEST_F(DialogWindowTest, ReopeningLeavesOneWindow)
{
    PlainDialog dialog;
    juce::Component::SafePointer<juce::DialogWindow> first(dialog.openDialogWindow("First"));
    auto* second = dialog.openDialogWindow("Second");
    EXPECT_EQ(first.getComponent(), nullptr);
    EXPECT_EQ(dialog.getDialogWindow(), second);
    EXPECT_EQ(windowsOnDesktop(), 1);
    EXPECT_TRUE(second->isCurrentlyModal());
}

TEST_F(DialogWindowTest, EscapeOnlyHidesTheWindow)
{
    PlainDialog dialog;
    dialog.openDialogWindow();
    deliverMessages();
    press(dialog, escapeKey);
    deliverMessages();

    ASSERT_NE(dialog.getDialogWindow(), nullptr) << "the window still exists";
    EXPECT_FALSE(dialog.getDialogWindow()->isVisible());
    EXPECT_FALSE(dialog.getDialogWindow()->isCurrentlyModal());

    SampleForm form;
    form.openDialogWindow("Sample");
    deliverMessages();
    form.reports.clear();
    press(form, escapeKey);
    deliverMessages();
    EXPECT_FALSE(form.getDialogWindow()->isVisible());
    EXPECT_TRUE(form.reports.empty()) << "the form is told nothing";
}

TEST_F(DialogWindowTest, ClosingAndDestroying)
{
    PlainDialog dialog;
    dialog.closeDialogWindow(); // never opened
    dialog.openDialogWindow();
    dialog.closeDialogWindow();
    EXPECT_EQ(dialog.getDialogWindow(), nullptr);
    dialog.closeDialogWindow();
    EXPECT_EQ(windowsOnDesktop(), 0);

    auto open = std::make_unique<PlainDialog>();
    juce::Component::SafePointer<juce::DialogWindow> window(open->openDialogWindow());
    open.reset();
    EXPECT_EQ(window.getComponent(), nullptr);
    EXPECT_EQ(windowsOnDesktop(), 0);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F(DialogWindowTest, NoButtonsKeepsTheContentSizeAcrossOpenings)
{
    PlainDialog dialog(0);
    for (int opening = 0; opening < 2; ++opening)
    {
        auto* window = dialog.openDialogWindow();
        // The window manager's answers to the new window must not change what the opener sized.
        ASSERT_TRUE(SettledWindow::waitUntilSettled(*window)) << opening;
        EXPECT_EQ(dialog.getBounds().getWidth(), 300) << opening;
        EXPECT_EQ(dialog.getHeight(), 200) << opening;
        EXPECT_EQ(window->getTitleBarHeight(), 5);
        EXPECT_FALSE(window->getCloseButton()->isVisible());
        dialog.closeDialogWindow();
    }
}

// Every kind of dialog window opens at its content's size, centred over the window below it
// (whether or not that window has the focus), and takes the keyboard focus, opening after opening.
TEST_F(DialogWindowTest, EveryKindOpensAtItsSizeOverItsOwnerWithTheFocus)
{
    OwnerWindow owner({ 100, 120, 700, 640 });
    ASSERT_TRUE(SettledWindow::waitUntilSettled(owner));

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<DialogComponent>()> make;
        int width;
        int height;
    };
    const std::vector<Case> cases {
        { "plain", [] { return std::make_unique<PlainDialog>(); }, 300, 200 },
        { "no title-bar buttons", [] { return std::make_unique<PlainDialog>(0); }, 300, 200 },
        { "always on top", [] { return std::make_unique<PlainDialog>(4, true); }, 300, 200 },
        { "fixed size", [] { return std::make_unique<PlainDialog>(4, false, false); }, 300, 200 },
        { "form", [] { return std::make_unique<SampleForm>(); }, SampleForm::width, SampleForm::height },
    };
    for (const auto& [what, make, width, height] : cases)
    {
        auto dialog = make();
        for (int opening = 0; opening < 3; ++opening)
        {
            auto* window = dialog->openDialogWindow("Dialog");
            ASSERT_TRUE(SettledWindow::waitUntilSettled(*window)) << what << " " << opening;
            EXPECT_EQ(dialog->getWidth(), width) << what << " " << opening;
            EXPECT_EQ(dialog->getHeight(), height) << what << " " << opening;
            const auto centreOffset = window->getScreenBounds().getCentre() - owner.getScreenBounds().getCentre();
            EXPECT_LE(std::abs(centreOffset.x), 1) << what << " " << opening << " at " << window->getScreenBounds().toString();
            EXPECT_LE(std::abs(centreOffset.y), 1) << what << " " << opening << " at " << window->getScreenBounds().toString();
            EXPECT_TRUE(SettledWindow::waitUntilFocused(*window)) << what << " " << opening;
            EXPECT_TRUE(SettledWindow::waitFor([&] { return window->hasKeyboardFocus(true); })) << what << " " << opening;
            if (opening == 2)
            {
                // Escape, as the window system hands it to the focused window, hides it.
                window->getPeer()->handleKeyPress(escapeKey);
                EXPECT_FALSE(window->isVisible()) << what;
            }
            dialog->closeDialogWindow();
        }
    }
}

// A window manager takes a new window on in steps, first in a frame at the screen's corner. When
// the framework reads the window's place between those steps, it sends the corner back to the
// window manager at its first paint, and the dialog opened in the corner. Here the dialog sends
// that request itself while it opens: it still lands over its owner. Once the user has pressed
// into it, a move (a drag) stands; so does a place a window manager insists on.
TEST_F(DialogWindowTest, ACornerRequestWhileOpeningIsUndoneUntilTheUserTakesOver)
{
    OwnerWindow owner({ 100, 120, 700, 640 });
    ASSERT_TRUE(SettledWindow::waitUntilSettled(owner));
    const auto centreOffsetFromOwner = [&](juce::Component& window) {
        return window.getScreenBounds().getCentre() - owner.getScreenBounds().getCentre();
    };

    PlainDialog dialog;
    auto* window = dialog.openDialogWindow("Dialog");
    window->setTopLeftPosition(0, 0);
    ASSERT_TRUE(SettledWindow::waitUntilSettled(*window));
    EXPECT_LE(std::abs(centreOffsetFromOwner(*window).x), 1) << window->getScreenBounds().toString();
    EXPECT_LE(std::abs(centreOffsetFromOwner(*window).y), 1) << window->getScreenBounds().toString();

    auto* peer = window->getPeer();
    const juce::Point<float> inside(40.0f, 60.0f);
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inside,
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inside, juce::ModifierKeys(), 1.0f, 0.0f,
                           now + 1);
    window->setTopLeftPosition(30, 40);
    ASSERT_TRUE(SettledWindow::waitUntilSettled(*window));
    EXPECT_EQ(window->getScreenPosition(), juce::Point<int>(30, 40)) << "the user's move stands";
    dialog.closeDialogWindow();

    window = dialog.openDialogWindow("Dialog");
    for (int request = 0; request <= OpeningPlace::maximumReturns; ++request)
        window->setTopLeftPosition(50, 60);
    ASSERT_TRUE(SettledWindow::waitUntilSettled(*window));
    EXPECT_EQ(window->getScreenPosition(), juce::Point<int>(50, 60)) << "no endless fight with a window manager";
}

// A dialog opened from a dialog opens over that dialog, not over the main window.
TEST_F(DialogWindowTest, ADialogOpenedFromADialogOpensOverIt)
{
    OwnerWindow owner({ 40, 40, 900, 700 });
    ASSERT_TRUE(SettledWindow::waitUntilSettled(owner));

    PlainDialog first;
    first.setSize(500, 400);
    auto* firstWindow = first.openDialogWindow("First");
    ASSERT_TRUE(SettledWindow::waitUntilSettled(*firstWindow));
    firstWindow->setTopLeftPosition(firstWindow->getX() + 150, firstWindow->getY() + 100);
    ASSERT_TRUE(SettledWindow::waitUntilSettled(*firstWindow));

    PlainDialog second;
    auto* secondWindow = second.openDialogWindow("Second");
    ASSERT_TRUE(SettledWindow::waitUntilSettled(*secondWindow));
    const auto centreOffset = secondWindow->getScreenBounds().getCentre() - firstWindow->getScreenBounds().getCentre();
    EXPECT_LE(std::abs(centreOffset.x), 1) << secondWindow->getScreenBounds().toString();
    EXPECT_LE(std::abs(centreOffset.y), 1) << secondWindow->getScreenBounds().toString();
}

TEST_F(DialogWindowTest, FormIsNotResizable)
{
    SampleForm form;
    auto* window = form.openDialogWindow("Sample");
    EXPECT_FALSE(window->isResizable());
    EXPECT_EQ(form.getWidth(), SampleForm::width);
    EXPECT_EQ(form.getHeight(), SampleForm::height);
}

TEST_F(DialogWindowTest, ReturnModifierTable)
{
    const std::vector<std::pair<juce::ModifierKeys, int>> cases {
        { juce::ModifierKeys(), 1 },
        { juce::ModifierKeys(juce::ModifierKeys::shiftModifier), 0 },
        { juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), 0 },
        { juce::ModifierKeys(juce::ModifierKeys::altModifier), 0 },
        { juce::ModifierKeys(juce::ModifierKeys::commandModifier), 0 },
    };
    for (const auto& [modifiers, presses] : cases)
    {
        SampleForm form;
        form.openDialogWindow("Sample");
        deliverMessages();
        const bool consumed = press(form, juce::KeyPress(juce::KeyPress::returnKey, modifiers, 0));
        EXPECT_EQ(pressesIn(form), presses) << modifiers.getRawFlags();
        EXPECT_EQ(consumed, presses == 1) << modifiers.getRawFlags();
        if (presses == 1)
        {
            EXPECT_EQ(form.reports.back().id, SampleForm::okButton);
        }
    }
}

TEST_F(DialogWindowTest, ReturnNeedsAnEnabledDefaultButton)
{
    const std::vector<std::pair<const char*, std::function<void(SampleForm&)>>> cases {
        { "disabled button", [](SampleForm& f) { f.findDialogButton(SampleForm::okButton)->setEnabled(false); } },
        { "disabled parent", [](SampleForm& f) { f.setEnabled(false); } },
        { "no default button", [](SampleForm& f) { f.defaultButtonId = -1; } },
    };
    for (const auto& [what, change] : cases)
    {
        SampleForm form;
        form.openDialogWindow("Sample");
        deliverMessages();
        change(form);
        EXPECT_FALSE(press(form, returnKey)) << what;
        EXPECT_EQ(pressesIn(form), 0) << what;
    }
}

TEST_F(DialogWindowTest, ReturnAndEscapeInTextFields)
{
    SampleForm form;
    form.openDialogWindow("Sample");
    deliverMessages();
    form.reports.clear();

    auto& notes = editorOf(form, SampleForm::notes);
    ASSERT_TRUE(focus(notes));
    press(form, returnKey);
    deliverMessages();
    EXPECT_EQ(notes.getText(), "\n");
    EXPECT_EQ(form.reports, (std::vector<SampleForm::Report> { { Kind::valueChanged, SampleForm::notes } }));

    form.reports.clear();
    auto& name = editorOf(form, SampleForm::name);
    ASSERT_TRUE(focus(name));
    press(form, returnKey);
    EXPECT_EQ(pressesIn(form), 0) << "the field's report comes later";
    deliverMessages();
    EXPECT_EQ(form.reports, (std::vector<SampleForm::Report> { { Kind::enter, SampleForm::name },
                                                               { Kind::dialogButton, SampleForm::okButton } }));

    form.reports.clear();
    // Windows of tests running beside this one may have taken the focus meanwhile.
    ASSERT_TRUE(focus(name));
    press(form, escapeKey);
    deliverMessages();
    EXPECT_EQ(form.reports, (std::vector<SampleForm::Report> { { Kind::escape, SampleForm::name } }));
    ASSERT_NE(form.getDialogWindow(), nullptr);
    EXPECT_FALSE(form.getDialogWindow()->isVisible());
}

TEST_F(DialogWindowTest, QueuedReturnsPressOnceWhenTheFirstClosesTheDialog)
{
    SampleForm form;
    form.whenButtonPressed = [&](int) { form.closeDialogWindow(); };
    form.openDialogWindow("Sample");
    ASSERT_TRUE(focus(editorOf(form, SampleForm::name)));

    press(form, returnKey);
    press(form, returnKey);
    deliverMessages();
    EXPECT_EQ(pressesIn(form), 1);
    EXPECT_EQ(form.getDialogWindow(), nullptr);
}

TEST_F(DialogWindowTest, ReturnQueuedBehindEscapePressesNothing)
{
    SampleForm form;
    form.openDialogWindow("Sample");
    ASSERT_TRUE(focus(editorOf(form, SampleForm::name)));

    press(form, escapeKey);
    press(form, returnKey);
    deliverMessages();
    EXPECT_EQ(pressesIn(form), 0);

    form.findDialogButton(SampleForm::okButton)->triggerClick();
    deliverMessages();
    EXPECT_EQ(pressesIn(form), 0) << "a hidden dialog's buttons do nothing";
}

TEST_F(DialogWindowTest, PressDuringARunningPressIsIgnored)
{
    SampleForm form;
    form.whenButtonPressed = [&](int) {
        form.findDialogButton(SampleForm::cancelButton)->triggerClick();
        press(form, returnKey);
        deliverMessages();
    };
    form.openDialogWindow("Sample");
    deliverMessages();

    form.findDialogButton(SampleForm::okButton)->triggerClick();
    deliverMessages();
    EXPECT_EQ(form.reports.back(), (SampleForm::Report { Kind::dialogButton, SampleForm::okButton }));
    EXPECT_EQ(pressesIn(form), 1);

    form.whenButtonPressed = nullptr;
    press(form, returnKey);
    EXPECT_EQ(pressesIn(form), 2) << "the next press after it counts";
}

TEST_F(DialogWindowTest, ReturnThatDeletesItsDialog)
{
    auto form = std::make_unique<SampleForm>();
    form->whenButtonPressed = [&](int) {
        form->closeDialogWindow();
        form.reset();
    };
    form->openDialogWindow("Sample");
    deliverMessages();
    auto* peer = form->getDialogWindow()->getPeer();
    ASSERT_NE(peer, nullptr);

    peer->handleKeyPress(returnKey);
    deliverMessages();
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(windowsOnDesktop(), 0);
}

TEST_F(DialogWindowTest, TabColoursFollowTheCurrentTab)
{
    SampleForm form;
    form.openDialogWindow("Sample");
    for (const int current : { 0, 2, 1 })
    {
        form.tabs.setCurrentTabIndex(current);
        for (int tab = 0; tab < form.tabs.getNumTabs(); ++tab)
            EXPECT_EQ(form.tabs.getTabBackgroundColour(tab),
                      tab == current ? KelTabs::currentTabColour : KelTabs::otherTabColour)
                << current << " " << tab;
    }
}
