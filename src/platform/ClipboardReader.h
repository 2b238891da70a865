#pragma once

#include "ClipboardText.h"
#include "EventFdWaker.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Reads the X11 CLIPBOARD selection on a thread and a display connection of its own, so that an
// owner that is slow or never answers holds up no caller: a read is asked for, and its answer is
// posted to the message thread when it comes. An owner that has not answered within the time-out
// is given up (the read answers nothing); an answer it sends later is recognised by its request
// time and never taken for a newer read. A text sent in chunks (too large for a link) is refused
// without asking for them. Each read given up retires the window that asked, so what the owner
// still writes there reaches no later read. The PRIMARY selection is never read.
//
// It also follows who owns the clipboard (XFIXES), so a watcher can tell that nothing was copied
// without asking the owner anything, and is told when something may have been: the change
// listener is posted to the message thread. Without XFIXES the listener is called four times a
// second instead while one is set, as the count then moves at every look.
class ClipboardReader : private juce::Thread
{
public:
    // Gives the text this program itself put on the clipboard; called on the message thread.
    using OwnTextReader = std::function<juce::String()>;

    // displayName as XOpenDisplay takes it; empty means the DISPLAY environment variable.
    ClipboardReader(juce::String displayName, int readTimeoutMilliseconds, OwnTextReader readOwnText);
    ~ClipboardReader() override;

    // Message thread. ownWindow is this program's window that owns what it copies (0 for none):
    // while it owns the clipboard, the text comes from readOwnText instead of a request to it.
    void read(ClipboardText::TextCallback onText, unsigned long ownWindow);

    // See ClipboardText::getChangeCount.
    juce::uint64 getChangeCount();
    // See ClipboardText::setChangeListener.
    void setChangeListener(std::function<void()> onChange);

private:
    struct Connection;
    struct Request
    {
        std::vector<ClipboardText::TextCallback> callbacks;
        unsigned long ownWindow = 0;
    };
    using TimePoint = std::chrono::steady_clock::time_point;

    void run() override;
    bool takeRequest(Request& request);
    void wake();
    void tellChange();
    // How long the thread may sleep while nothing is asked of it: for good, unless the owner
    // cannot be followed and a listener waits for changes.
    int idleWaitMilliseconds();
    // Waits until the display or a new read has something, or until timeoutMilliseconds pass.
    void waitForActivity(int timeoutMilliseconds);

    std::optional<juce::String> readOwnersText();
    // The owner's text in the form target names (an X atom); nothing when the owner does not
    // offer that form or does not answer by the deadline.
    std::optional<juce::String> readAs(unsigned long target, unsigned long requestTime, TimePoint deadline);
    juce::String readAnswer(unsigned long property);
    unsigned long askServerTime();
    // Handles every event the display has queued; true when it holds the answer to the read
    // asked at requestTime for target (then answerProperty tells where the text lies).
    bool handleQueuedEvents(unsigned long target, unsigned long requestTime, unsigned long& answerProperty);

    void serve(Request& request);
    static void deliver(Request& request, const std::optional<juce::String>& text);
    void deliverOwnText(Request& request) const;

    const juce::String displayName;
    const int readTimeoutMilliseconds;
    const OwnTextReader readOwnText;
    EventFdWaker waker;

    juce::CriticalSection requestLock;
    Request pending;

    std::unique_ptr<Connection> connection; // the reader thread's own
    std::atomic<bool> followsOwner { false };
    std::atomic<juce::uint64> changeCount { 0 };
    std::function<void()> changeListener; // under requestLock

    JUCE_DECLARE_NON_COPYABLE(ClipboardReader)
};
