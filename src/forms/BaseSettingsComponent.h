#pragma once

#include "ChildTabbedComponent.h"
#include "ComboFormValue.h"
#include "DialogComponent.h"
#include "KelTabs.h"
#include "SettingsButton.h"

#include <map>

class Manager;

// The base of every form dialog. The dialog declares its content in its constructor: its tabs,
// then its fields (each under an id of its own) section by section and page by page, then its
// dialog buttons in a left and a right group. The base lays it all out, passes field reports
// and button clicks on to the virtual operations, and lets Return press the default button.
//
// Dialog buttons and Return act only while the form is showing, and never while a button's
// action is still running: a Return queued behind the one that closed the dialog, or arriving
// after Escape hid it, presses nothing.
class BaseSettingsComponent : public DialogComponent, private juce::Button::Listener, public FormValueListener
{
public:
    using ChildTabbedComponent = ::ChildTabbedComponent;
    using BaseFormSection = ::BaseFormSection;
    using SettingsButton = ::SettingsButton;

    BaseSettingsComponent();
    ~BaseSettingsComponent() override;

    void addTab(const juce::String& title);

    // Takes ownership of the field and puts it into the current section of the current page.
    // In tab mode without a page at currentTab, or with a negative currentSection, the field is
    // deleted and std::logic_error thrown.
    void addValue(int fieldId, BaseFormValue* value);

    void addDialogButton(const juce::String& text, int buttonId, bool rightGroup);

    // The field under that id, or null; never adds an entry.
    BaseFormValue* findValue(int fieldId) const;

    // The first dialog button with that id, left group first, or null.
    SettingsButton* findDialogButton(int buttonId) const;

    // Lays the pages out again after fields were shown or hidden.
    void layOutPages();

    // A dialog button was clicked, or Return pressed the default button.
    virtual void onDialogButtonClicked(int buttonId);

    void onEnterKeyPressed(int fieldId) override;
    void onEscapeKeyPressed(int fieldId) override;

    void resized() override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using DialogComponent::keyPressed;
    bool isResizable() override;

    // Items for queue combos: every queue of the manager by ascending id, under the name users see.
    static std::vector<ComboFormValue::Item> getQueues(Manager& manager);
    static std::vector<ComboFormValue::Item> getQueues();

    // Items "1" to "count" with ids 1 to count; none when count is below 1.
    static std::vector<ComboFormValue::Item> getComboRange(int count);

    KelTabs tabs;
    juce::OwnedArray<SettingsButton> leftButtons;
    juce::OwnedArray<SettingsButton> rightButtons;
    juce::OwnedArray<ChildTabbedComponent> pages;
    std::map<int, BaseFormValue*> values;
    ChildTabbedComponent singlePage;
    int currentTab = 0;
    int currentSection = 0;
    int defaultButtonId = -1;
    bool tabMode = true;

protected:
    // What the field under that id holds: its text, or whether it is ticked; empty text or false
    // when there is no such field.
    juce::String textOf(int fieldId) const;
    bool isTicked(int fieldId) const;
    // The id chosen in the field, or fallback when nothing is chosen or there is no such field.
    int chosenIdOr(int fieldId, int fallback) const;
    // Enables or disables the fields under these ids; an id without a field is passed over.
    void enableFields(std::initializer_list<int> fieldIds, bool enabled);

private:
    void buttonClicked(juce::Button* button) override;
    // Presses the default button when it and everything around it is enabled; false otherwise.
    bool pressDefaultButton();
    // Runs onDialogButtonClicked unless the form is not showing or a press is still running.
    bool pressDialogButton(int buttonId);
    void showPageMode();

    bool pressRunning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BaseSettingsComponent)
};
