#include "DialogComponent.h"

namespace
{
constexpr int noButtonsTitleBarHeight = 5;
}

DialogComponent::~DialogComponent()
{
    closeDialogWindow();
}

juce::DialogWindow* DialogComponent::openDialogWindow(juce::String title)
{
    if (title.isEmpty())
        title = getWindowTitle();

    const int contentWidth = getWidth();
    const int contentHeight = getHeight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colours::white;
    options.content.setNonOwned(this);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    std::unique_ptr<juce::DialogWindow> window(options.create());
    window->setOpaque(false);
    window->enterModalState(true, nullptr, false);
    window->setAlwaysOnTop(isAlwaysOnTop());

    if (dialogWindow != nullptr)
        dialogWindow->removeKeyListener(this);
    dialogWindow = std::move(window); // the earlier window goes only now that the new one exists

    if (getWindowButtons() == 0)
        hideTitleBar(*dialogWindow);

    dialogWindow->addKeyListener(this);
    dialogWindow->setResizable(isResizable(), false);

    // Changing the title bar hands the freed height to the content; the opener's size stands.
    dialogWindow->setContentComponentSize(contentWidth, contentHeight);
    return dialogWindow.get();
}

void DialogComponent::hideTitleBar(juce::DialogWindow& window)
{
    if (auto* closeButton = window.getCloseButton())
        closeButton->setVisible(false);
    window.setTitleBarHeight(noButtonsTitleBarHeight);
    static_cast<juce::Component&>(window).resized();
    window.repaint(window.getTitleBarArea());
}

void DialogComponent::closeDialogWindow()
{
    if (dialogWindow == nullptr)
        return;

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
