#pragma once

#include "DialogComponent.h"
#include "KelLogger.h"
#include "LogViewerList.h"

// The log window: every line the program has logged, following new ones as they come, with
// buttons to clear the log, copy it and close the window. Closing only hides it.
//
// Lines may come from any thread; a burst of them makes one refresh on the message thread.
class LogViewer : public DialogComponent,
                  private KelLogger::Listener,
                  private juce::Button::Listener,
                  private juce::AsyncUpdater
{
public:
    static constexpr int defaultWidth = 600;
    static constexpr int defaultHeight = 350;

    // Shows the given logger's lines; null shows none and the buttons do nothing.
    explicit LogViewer(KelLogger* logger);
    ~LogViewer() override;

    void resized() override;

    LogViewerList& getList() { return list; }
    juce::TextButton& getClearButton() { return clearButton; }
    juce::TextButton& getCopyButton() { return copyButton; }
    juce::TextButton& getCloseButton() { return closeButton; }

private:
    void onLogMessage(const juce::String& text) override;
    void buttonClicked(juce::Button* button) override;
    void handleAsyncUpdate() override;
    void refreshAndScrollToEnd();

    KelLogger* const logger;
    LogViewerList list;
    juce::TextButton closeButton;
    juce::TextButton clearButton;
    juce::TextButton copyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LogViewer)
};
