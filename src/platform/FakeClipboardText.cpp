#include "FakeClipboardText.h"

void FakeClipboardText::setText(const juce::String& newText)
{
    const juce::ScopedLock scopedLock(lock);
    text = newText;
    ++numTimesSet;
}

juce::String FakeClipboardText::getText()
{
    const juce::ScopedLock scopedLock(lock);
    return text;
}

int FakeClipboardText::getNumTimesSet() const
{
    const juce::ScopedLock scopedLock(lock);
    return numTimesSet;
}
