#pragma once

#include "ClipboardText.h"

#include <vector>

// A clipboard for tests: holds the text in memory, answers reads at once and counts how often it
// was set. While answers are held, reads wait until releaseAnswers.
class FakeClipboardText : public ClipboardText
{
public:
    void setText(const juce::String& text) override;
    void readText(TextCallback onText) override;
    juce::uint64 getChangeCount() override;
    // Called at once by setText (tests call it on the message thread).
    void setChangeListener(std::function<void()> onChange) override;

    juce::String getText() const;
    int getNumTimesSet() const;
    int getNumReads() const;

    void holdAnswers();
    // Answers every read held so far with the text as it is now.
    void releaseAnswers();

private:
    mutable juce::CriticalSection lock;
    juce::String text;
    int numTimesSet = 0;
    int numReads = 0;
    bool holding = false;
    std::vector<TextCallback> heldReads;
    std::function<void()> changeListener;
};
