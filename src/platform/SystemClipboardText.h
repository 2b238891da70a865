#pragma once

#include "ClipboardText.h"

// The desktop's clipboard, through JUCE. Needs a display; call it on the message thread.
class SystemClipboardText : public ClipboardText
{
public:
    void setText(const juce::String& text) override;
    juce::String getText() override;
};
