#include "SystemNotification.h"

#include "BinaryData.h"

namespace
{
// A toast is on the desktop from show() until it closes, so the desktop lists the open ones.
juce::Array<SystemNotification*> findOpenToasts()
{
    juce::Array<SystemNotification*> toasts;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* toast = dynamic_cast<SystemNotification*>(desktop.getComponent(i)))
            toasts.add(toast);
    return toasts;
}

std::unique_ptr<juce::Drawable> createIconPicture(int icon)
{
    if (icon == SystemNotification::successIcon)
        return juce::Drawable::createFromImageData(BinaryData::ShellSuccessIcon_svg,
                                                   BinaryData::ShellSuccessIcon_svgSize);
    if (icon == SystemNotification::errorIcon)
        return juce::Drawable::createFromImageData(BinaryData::ShellErrorIcon_svg, BinaryData::ShellErrorIcon_svgSize);
    return nullptr;
}
}

SystemNotification::SystemNotification(const juce::String& titleText, const juce::String& messageText, int icon)
    : title(titleText), message(messageText), iconDrawable(createIconPicture(icon))
{
    iconButton.setImages(iconDrawable.get());
    addAndMakeVisible(iconButton);

    // Nothing on a toast takes the keyboard focus from the window the user works in.
    for (juce::Component* part : { static_cast<juce::Component*>(this), static_cast<juce::Component*>(&iconButton) })
    {
        part->setWantsKeyboardFocus(false);
        part->setMouseClickGrabsKeyboardFocus(false);
    }
    addMouseListener(&focusReturner, true);
}

SystemNotification::~SystemNotification()
{
    removeMouseListener(&focusReturner);
}

SystemNotification* SystemNotification::show(const juce::String& title, const juce::String& message, int icon,
                                             int displayMilliseconds)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
    {
        juce::Logger::writeToLog("No display for the notification: " + title + " - " + message);
        return nullptr;
    }

    closeCovered();

    auto* toast = new SystemNotification(title, message, icon);

    toast->setAlwaysOnTop(true);
    toast->setOpaque(false);
    toast->setAlpha(1.0f);
    toast->setBounds(placeIn(display->userArea, startWidth));
    // Temporary: override-redirect on X11, so the toast never takes the keyboard focus from what
    // the user is typing into and gets no task-bar entry.
    toast->addToDesktop(juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary);
    toast->setVisible(true);

    toast->animator.animateComponent(toast, placeIn(display->userArea, finalWidth), 1.0f, slideMilliseconds, false,
                                     1.0, 1.0);
    toast->startTimer(displayMilliseconds);
    return toast;
}

juce::Rectangle<int> SystemNotification::placeIn(juce::Rectangle<int> userArea, int width)
{
    const auto area = userArea.reduced(screenInset);
    return { area.getRight() - width, area.getY(), width, toastHeight };
}

void SystemNotification::closeCovered()
{
    // Every toast takes the same spot, so a newer one hides the older ones completely: those close
    // now, instead of piling up windows nobody can see during a burst of added links. One the
    // user is pressing stays until the release, which it must still see.
    for (auto* toast : findOpenToasts())
        if (! toast->isMouseButtonDown(true))
            delete toast;
}

void SystemNotification::closeAll()
{
    for (auto* toast : findOpenToasts())
        delete toast;
}

int SystemNotification::getNumOpen()
{
    return findOpenToasts().size();
}

void SystemNotification::addListener(Listener* listener)
{
    listeners.add(listener);
}

void SystemNotification::timerCallback()
{
    // A toast the user is pressing waits for the release, which it must still see: closed under
    // the button, it would lose the click. The timer asks again a while later.
    if (isMouseButtonDown(true))
        return;

    stopTimer();
    removeFromDesktop();
    delete this;
}

void SystemNotification::FocusReturner::mouseDown(const juce::MouseEvent& event)
{
    // The framework makes a pressed window the focused one; the toast gives the focus straight
    // back, or the window the user types into would lose it for good once the toast goes.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (auto* peer = focused->getPeer(); peer != nullptr && peer != event.eventComponent->getPeer())
            peer->grabFocus();
}

void SystemNotification::mouseUp(const juce::MouseEvent& event)
{
    // Acting on the release, not the press: a toast that went on the press would never see the
    // release, and the framework would then take the user's next click for the end of this one.
    if (listeners.isEmpty() || ! getLocalBounds().contains(event.getPosition()))
        return;

    stopTimer();
    // Off the desktop first, so a listener that ends the program cannot have closeAll delete it too.
    removeFromDesktop();
    for (auto* listener : listeners)
        listener->onNotificationClicked(this);
    delete this;
}

void SystemNotification::resized()
{
    iconButton.setBounds(10, 5, juce::jmax(0, juce::jmin(getWidth() - 20, 40)), juce::jmax(0, getHeight() - 10));
}

void SystemNotification::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff282829));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 5.0f);

    auto textArea = juce::Rectangle<int>(10, 15, juce::jmax(0, getWidth() - 20), juce::jmax(0, getHeight() - 30));
    textArea.removeFromLeft(juce::jmin(textArea.getWidth(), 45));

    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(15.0f, juce::Font::bold));
    g.drawText(title, textArea.removeFromTop(juce::jmin(textArea.getHeight(), 18)), juce::Justification::topLeft, true);

    g.setFont(juce::Font(14.0f));
    g.drawText(message, textArea.removeFromTop(juce::jmin(textArea.getHeight(), 30)), juce::Justification::topLeft,
               true);
}
