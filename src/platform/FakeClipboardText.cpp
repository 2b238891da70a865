#include "FakeClipboardText.h"

void FakeClipboardText::setText(const juce::String& newText)
{
    std::function<void()> listener;
    {
        const juce::ScopedLock scopedLock(lock);
        text = newText;
        ++numTimesSet;
        listener = changeListener;
    }
    if (listener)
        listener();
}

void FakeClipboardText::setChangeListener(std::function<void()> onChange)
{
    const juce::ScopedLock scopedLock(lock);
    changeListener = std::move(onChange);
}

void FakeClipboardText::readText(TextCallback onText)
{
    juce::String answer;
    {
        const juce::ScopedLock scopedLock(lock);
        ++numReads;
        if (holding)
        {
            heldReads.push_back(std::move(onText));
            return;
        }
        answer = text;
    }
    onText(answer);
}

juce::uint64 FakeClipboardText::getChangeCount()
{
    const juce::ScopedLock scopedLock(lock);
    return (juce::uint64) numTimesSet;
}

juce::String FakeClipboardText::getText() const
{
    const juce::ScopedLock scopedLock(lock);
    return text;
}

int FakeClipboardText::getNumTimesSet() const
{
    const juce::ScopedLock scopedLock(lock);
    return numTimesSet;
}

int FakeClipboardText::getNumReads() const
{
    const juce::ScopedLock scopedLock(lock);
    return numReads;
}

void FakeClipboardText::holdAnswers()
{
    const juce::ScopedLock scopedLock(lock);
    holding = true;
}

void FakeClipboardText::releaseAnswers()
{
    std::vector<TextCallback> reads;
    juce::String answer;
    {
        const juce::ScopedLock scopedLock(lock);
        holding = false;
        reads.swap(heldReads);
        answer = text;
    }
    for (auto& onText : reads)
        onText(answer);
}
