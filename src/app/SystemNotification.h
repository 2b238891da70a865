#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's own pop-up notification ("toast"): a dark card with an icon, a bold title and a
// one-line message that slides in at the top right of the main display, stays a few seconds and
// tells its listeners when the user clicks it. A toast owns itself and deletes itself when it
// closes; closeAll() deletes the ones still open when the program ends.
class SystemNotification : public juce::Component, private juce::Timer
{
public:
    enum Icon
    {
        successIcon = 0,
        errorIcon = 1
    };

    class Listener
    {
    public:
        virtual void onNotificationClicked(SystemNotification* notification) = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr int defaultDisplayMilliseconds = 5000;
    static constexpr int slideMilliseconds = 250;
    static constexpr int startWidth = 100;
    static constexpr int finalWidth = 325;
    static constexpr int toastHeight = 60;
    static constexpr int screenInset = 10;

    // Creates, places, shows and animates a toast at the top right of the primary display's user
    // area, closing the toasts it covers; it closes by itself after displayMilliseconds, or once
    // the user lets go of it after that. Null (and a log line) when there is no display. The
    // caller does not own the result.
    static SystemNotification* show(const juce::String& title, const juce::String& message, int icon,
                                    int displayMilliseconds = defaultDisplayMilliseconds);

    // Deletes every open toast without telling its listeners (shut-down).
    static void closeAll();
    static int getNumOpen();

    // Appended without a duplicate check; told of a click in the order added.
    void addListener(Listener* listener);

    // The area a toast of this width takes in the user area: right and top edges 10 pixels in.
    static juce::Rectangle<int> placeIn(juce::Rectangle<int> userArea, int width);

    ~SystemNotification() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // A click (press and release on the toast) with a listener tells the listeners and closes it.
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent&) override {}

    juce::Button& getIconButton() { return iconButton; }

    // Builds a toast without showing it (screenshots and layout tests). Such a toast never goes
    // on the desktop: closeAll takes every toast there for one that owns itself.
    SystemNotification(const juce::String& title, const juce::String& message, int icon);

private:
    static void closeCovered();

    // Sees presses anywhere on the toast, its icon too.
    struct FocusReturner : juce::MouseListener
    {
        void mouseDown(const juce::MouseEvent& event) override;
    };

    void timerCallback() override;

    juce::ComponentAnimator animator;
    juce::String title;
    juce::String message;
    std::unique_ptr<juce::Drawable> iconDrawable;
    juce::DrawableButton iconButton { "Icon", juce::DrawableButton::ImageFitted };
    juce::Array<Listener*> listeners;
    FocusReturner focusReturner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SystemNotification)
};
