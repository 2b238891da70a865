#include "SystemClipboardText.h"

#include <juce_gui_basics/juce_gui_basics.h>

void SystemClipboardText::setText(const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard(text);
}

juce::String SystemClipboardText::getText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}
