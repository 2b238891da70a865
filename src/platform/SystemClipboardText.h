#pragma once

#include "ClipboardText.h"

#include <juce_core/juce_core.h>

#include <memory>

class ClipboardReader;

// The desktop's clipboard: the X11 CLIPBOARD selection only. The PRIMARY selection (text that is
// merely highlighted somewhere) is never read, although the framework's own clipboard read
// falls back to it: a highlighted link must not count as a copied one.
//
// Reads never wait: a ClipboardReader asks the selection's owner on a thread and a display
// connection of its own and posts the answer, so a slow or dead owner holds up nothing; one
// that has not answered within readTimeoutMilliseconds is given up. Text this program itself
// put there is answered from memory. Writing goes through the framework, whose window then
// serves the text to other programs. Without a reachable X server the clipboard reads as empty.
// Call it on the message thread.
class SystemClipboardText : public ClipboardText
{
public:
    static constexpr int defaultReadTimeoutMilliseconds = 1000;

    // displayName as XOpenDisplay takes it; empty means the DISPLAY environment variable.
    explicit SystemClipboardText(juce::String displayName = {},
                                 int readTimeoutMilliseconds = defaultReadTimeoutMilliseconds);
    ~SystemClipboardText() override;

    void setText(const juce::String& text) override;
    void readText(TextCallback onText) override;
    juce::uint64 getChangeCount() override;
    void setChangeListener(std::function<void()> onChange) override;

private:
    // Started on the first read: a clipboard that is only written to needs no thread.
    ClipboardReader& getReader();

    const juce::String displayName;
    const int readTimeoutMilliseconds;
    std::unique_ptr<ClipboardReader> reader;

    JUCE_DECLARE_NON_COPYABLE(SystemClipboardText)
};
