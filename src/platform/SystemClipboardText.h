#pragma once

#include "ClipboardText.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>
#include <optional>

// The desktop's clipboard: the X11 CLIPBOARD selection only. The PRIMARY selection (text that is
// merely highlighted somewhere) is never read, although the framework's own clipboard read
// falls back to it: a highlighted link must not count as a copied one.
//
// Reading asks the selection's owner on a display connection of this object's own and waits at
// most readTimeoutMilliseconds for its answer, so a slow or dead owner cannot hold up the caller
// for long. Text this program itself put there is answered from memory. Writing goes through the
// framework, whose window then serves the text to other programs. Without a reachable X server
// the clipboard reads as empty. Call it on the message thread.
class SystemClipboardText : public ClipboardText
{
public:
    static constexpr int defaultReadTimeoutMilliseconds = 250;

    // displayName as XOpenDisplay takes it; empty means the DISPLAY environment variable.
    explicit SystemClipboardText(juce::String displayName = {},
                                 int readTimeoutMilliseconds = defaultReadTimeoutMilliseconds);
    ~SystemClipboardText() override;

    void setText(const juce::String& text) override;
    juce::String getText() override;

private:
    struct Connection;
    using TimePoint = std::chrono::steady_clock::time_point;

    void openOnce();
    void dropStaleAnswers();
    // The owner's text in the form target names (an X atom); nothing when the owner does not
    // offer that form or does not answer by the deadline.
    std::optional<juce::String> readAs(unsigned long target, TimePoint deadline);
    juce::String readAnswer();

    const juce::String displayName;
    const int readTimeoutMilliseconds;
    juce::CriticalSection lock;
    bool openAttempted = false;
    std::unique_ptr<Connection> connection; // null until opened, and when no server is reachable

    JUCE_DECLARE_NON_COPYABLE(SystemClipboardText)
};
