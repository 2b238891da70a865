#include "DialogComponent.h"

#include "WindowCentring.h"

namespace
{
constexpr int noButtonsTitleBarHeight = 5;

// The framework's dialog window, built off the desktop so that it reaches the window system once,
// in its final state. Its close button hides it, as Escape does.
class HidingDialogWindow : public juce::DialogWindow
{
public:
    explicit HidingDialogWindow(const juce::String& title)
        : juce::DialogWindow(title, juce::Colours::white, true, false)
    {
    }

    void closeButtonPressed() override { setVisible(false); }
};
}

DialogComponent::~DialogComponent()
{
    closeDialogWindow();
}

juce::DialogWindow* DialogComponent::openDialogWindow(juce::String title)
{
    if (title.isEmpty())
        title = getWindowTitle();

    auto window = createWindow(title);
    window->addKeyListener(this);

    openingFocus.reset();
    openingPlace = std::make_unique<OpeningPlace>(*window);
    if (dialogWindow != nullptr)
        dialogWindow->removeKeyListener(this);
    window->enterModalState(true, nullptr, false);
    dialogWindow = std::move(window); // the earlier window goes only now that the new one exists
    if (getWindowButtons() == 0)
        hideCloseButton(*dialogWindow);

    openingFocus = std::make_unique<OpeningFocus>(*dialogWindow, [this] { giveInitialFocus(); });
    return dialogWindow.get();
}

// The window gets its final kind, size and place before it reaches the window system. Changed once
// it is mapped, a window manager answers late, and its answer to an earlier state resizes the
// content; a change of the always-on-top flag even replaces the X window, which then loses its
// place and focus.
std::unique_ptr<juce::DialogWindow> DialogComponent::createWindow(const juce::String& title)
{
    const int contentWidth = getWidth();
    const int contentHeight = getHeight();

    auto window = std::make_unique<HidingDialogWindow>(title);
    window->setUsingNativeTitleBar(false);
    window->setOpaque(false);
    window->setAlwaysOnTop(isAlwaysOnTop());
    window->setContentNonOwned(this, true);
    window->setResizable(isResizable(), false);
    if (getWindowButtons() == 0)
        shrinkTitleBar(*window);

    // A changed border or title bar hands its room to the content; the opener's size stands.
    window->setContentComponentSize(contentWidth, contentHeight);
    WindowCentring::centre(*window);
    window->addToDesktop();
    return window;
}

void DialogComponent::shrinkTitleBar(juce::DialogWindow& window)
{
    window.setTitleBarHeight(noButtonsTitleBarHeight);
    static_cast<juce::Component&>(window).resized();
}

// A window rebuilds its title-bar buttons when it is shown, so the close button is hidden after.
void DialogComponent::hideCloseButton(juce::DialogWindow& window)
{
    if (auto* closeButton = window.getCloseButton())
        closeButton->setVisible(false);
    window.repaint(window.getTitleBarArea());
}

void DialogComponent::closeDialogWindow()
{
    if (dialogWindow == nullptr)
        return;

    openingFocus.reset();
    openingPlace.reset();
    dialogWindow->removeKeyListener(this);
    dialogWindow->exitModalState(0);
    dialogWindow.reset();
}

bool DialogComponent::keyPressed(const juce::KeyPress&, juce::Component*)
{
    return false;
}

int DialogComponent::getWindowButtons()
{
    return 4;
}

bool DialogComponent::isAlwaysOnTop()
{
    return false;
}

juce::String DialogComponent::getWindowTitle()
{
    return {};
}

bool DialogComponent::isResizable()
{
    return true;
}
