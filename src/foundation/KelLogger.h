#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>

// The application's log: keeps the latest lines in memory with the time each was written,
// echoes every line to standard error, tells listeners about new lines, shows a kept line with
// its local time and copies the whole log to the clipboard.
class KelLogger : public juce::Logger
{
public:
    struct Entry
    {
        juce::int64 time = 0; // milliseconds since 1970-01-01 00:00 UTC
        juce::String text;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        // Called on the logging thread with the logger's lock held: hand work over to another
        // thread rather than waiting for one that might log.
        virtual void onLogMessage(const juce::String& message) = 0;
    };

    // Puts a text on the system clipboard. Injected so that this library needs no display
    // service and tests can watch what is copied.
    using ClipboardWriter = std::function<void(const juce::String& text)>;

    // Only the latest lines are kept, so a long run cannot exhaust memory.
    static constexpr int maxEntries = 10000;

    explicit KelLogger(ClipboardWriter clipboardWriter = {});
    ~KelLogger() override;

    // Keeps the line, tells every listener in the order they were added and writes the line
    // and a line feed to standard error. Control and bidirectional characters other than the
    // line feed reach every one of them escaped ("\x1b"). Safe from any thread.
    void logMessage(const juce::String& text) override;

    void clear();
    int getNumMessages();

    // "[H:MM:SS] text" with the entry's local time on a 24-hour clock; index 0 is the oldest kept
    // line. An index outside the kept lines gives an empty text.
    juce::String getMessageAtIndex(int index);

    // Puts every kept line in its display form, joined by line feeds, on the clipboard (an empty
    // log gives an empty text). Does nothing when no clipboard writer was given.
    void copyToClipboard();

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    static juce::String formatEntry(const Entry& entry);

    // The URL with its user-info part (user name and password before "@" in the authority)
    // replaced by "***", for writing URLs to the log. Texts without user info come back unchanged.
    static juce::String redactUrl(const juce::String& url);

private:
    juce::CriticalSection lock;
    std::deque<Entry> entries;
    juce::Array<Listener*> listeners;
    const ClipboardWriter clipboardWriter;

    JUCE_DECLARE_NON_COPYABLE(KelLogger)
};
