#pragma once

#include "OpeningFocus.h"
#include "OpeningPlace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The content of a dialog. Its opener creates and sizes it, keeps it, and calls openDialogWindow;
// the content then owns the modal window that shows it (the window never owns the content).
// Escape and the window's close button only hide the window; closeDialogWindow deletes it, and
// so does destroying the content.
class DialogComponent : public juce::Component, public juce::KeyListener
{
public:
    DialogComponent() = default;
    ~DialogComponent() override;

    // Opens this content, at its current size, in a new modal window centred over the window below
    // it, keeps it there while the window manager takes it on, and gives the window the keyboard
    // focus (an earlier window of this content is deleted once the new one exists). An empty title
    // takes getWindowTitle().
    juce::DialogWindow* openDialogWindow(juce::String title = {});

    // Ends the modal state and deletes the window; the content stays alive. Does nothing when
    // there is no window.
    void closeDialogWindow();

    juce::DialogWindow* getDialogWindow() const { return dialogWindow.get(); }

    // Keys that nothing inside the window consumed; the default consumes none.
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    // 4: the close button alone; 0: no title-bar buttons and a 5-px title bar.
    virtual int getWindowButtons();
    virtual bool isAlwaysOnTop();
    virtual juce::String getWindowTitle();
    virtual bool isResizable();

protected:
    // Called once the new window holds the keyboard focus, unless the user has already clicked
    // into it: a dialog gives the focus to the field the user starts with. By default the window
    // keeps it, so Escape and Return still reach the dialog.
    virtual void giveInitialFocus() {}

    std::unique_ptr<juce::DialogWindow> dialogWindow;

private:
    std::unique_ptr<juce::DialogWindow> createWindow(const juce::String& title);
    void shrinkTitleBar(juce::DialogWindow& window);
    void hideCloseButton(juce::DialogWindow& window);

    std::unique_ptr<OpeningPlace> openingPlace;
    std::unique_ptr<OpeningFocus> openingFocus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DialogComponent)
};
