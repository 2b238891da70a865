#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The questions and notes the main window puts to the user in a modal window of their own (errors
// go through ErrorNotice instead). Tests answer them.
class MainPrompts
{
public:
    virtual ~MainPrompts() = default;

    // Whether to install a newer version now: an UpdateChoice value. Runs modally.
    virtual int askToUpdate() = 0;

    // A plain message with one button. Runs modally.
    virtual void showMessage(const juce::String& title, const juce::String& message, const juce::String& buttonText) = 0;
};

// The program's prompts: the framework's alert windows, without icon.
class AlertWindowPrompts : public MainPrompts
{
public:
    // The update question, not yet shown; its buttons from left to right: Update Now, Remind Me
    // Later, Skip This Version.
    static std::unique_ptr<juce::AlertWindow> createUpdateQuestion();

    int askToUpdate() override;
    void showMessage(const juce::String& title, const juce::String& message, const juce::String& buttonText) override;
};
