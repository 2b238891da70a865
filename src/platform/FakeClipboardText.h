#pragma once

#include "ClipboardText.h"

// A clipboard for tests: holds the text in memory and counts how often it was set.
class FakeClipboardText : public ClipboardText
{
public:
    void setText(const juce::String& text) override;
    juce::String getText() override;

    int getNumTimesSet() const;

private:
    mutable juce::CriticalSection lock;
    juce::String text;
    int numTimesSet = 0;
};
