#pragma once

#include <juce_core/juce_core.h>

// Plain text on the system clipboard.
class ClipboardText
{
public:
    virtual ~ClipboardText() = default;

    virtual void setText(const juce::String& text) = 0;
    virtual juce::String getText() = 0;

    // The desktop's clipboard (SystemClipboardText), shared by the whole program.
    static ClipboardText& system();
};
