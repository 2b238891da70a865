#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// Plain text on the system clipboard.
class ClipboardText
{
public:
    // The text, or nothing when the clipboard's owner did not answer in time.
    using TextCallback = std::function<void(const std::optional<juce::String>& text)>;

    virtual ~ClipboardText() = default;

    virtual void setText(const juce::String& text) = 0;

    // Asks for the text without waiting for it: onText gets the answer later, on the message
    // thread (a clipboard in memory may answer at once). The answer always shows the clipboard as
    // it was at or after this call, never an older state. Call it on the message thread.
    virtual void readText(TextCallback onText) = 0;

    // A number that changes whenever the clipboard may have got new text, so a watcher reads it
    // only then. A clipboard that cannot tell gives a new number at every call.
    virtual juce::uint64 getChangeCount() = 0;

    // What is called, on the message thread, whenever the change count may have moved, so a
    // watcher needs no tick of its own. Replaces the one set before; an empty function stops it.
    virtual void setChangeListener(std::function<void()> onChange) = 0;

    // The desktop's clipboard (SystemClipboardText), shared by the whole program.
    static ClipboardText& system();
};
