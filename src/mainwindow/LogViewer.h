#pragma once

#include "DialogComponent.h"
#include "KelLogger.h"
#include "LogViewerList.h"

#include <atomic>
#include <memory>

// The log window: every line the program has logged, following new ones as they come, with
// buttons to clear the log, copy it and close the window. Closing only hides it.
class LogViewer : public DialogComponent, private KelLogger::Listener, private juce::Button::Listener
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
    // Lives as long as any refresh posted for the viewer. Made and emptied on the message thread;
    // the posted call only touches the viewer through it, so a viewer deleted first is never
    // reached, and a burst of lines from many threads posts one refresh, not one per line.
    struct RefreshToken
    {
        std::atomic<bool> pending { false };
        juce::Component::SafePointer<LogViewer> viewer;
    };

    void onLogMessage(const juce::String& text) override;
    void buttonClicked(juce::Button* button) override;
    void refreshAndScrollToEnd();

    KelLogger* const logger;
    LogViewerList list;
    juce::TextButton closeButton;
    juce::TextButton clearButton;
    juce::TextButton copyButton;
    const std::shared_ptr<RefreshToken> refreshToken;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LogViewer)
};
