#include "KelLogger.h"

#include "ControlCharacters.h"
#include "UrlUserInfo.h"

#include <cstdio>

KelLogger::KelLogger(ClipboardWriter writer)
    : clipboardWriter(std::move(writer))
{
}

KelLogger::~KelLogger() = default;

void KelLogger::logMessage(const juce::String& text)
{
    // Lines carry texts from links, servers and file names: a raw ESC sequence would steer the
    // user's terminal, and controls show as boxes in the log window. Every sink gets the same
    // escaped line; line feeds stay, so a text of several lines keeps its lines.
    const auto message = ControlCharacters::escape(text, true);

    const juce::ScopedLock scopedLock(lock);

    entries.push_back({ juce::Time::currentTimeMillis(), message });
    if (entries.size() > static_cast<std::size_t>(maxEntries))
        entries.pop_front();

    // By index, so a listener that adds or removes listeners while being told does not
    // invalidate the walk.
    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked(i)->onLogMessage(message);

    // Failures of the stream are deliberately ignored: logging never fails its caller.
    std::fwrite(message.toRawUTF8(), 1, message.getNumBytesAsUTF8(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void KelLogger::clear()
{
    const juce::ScopedLock scopedLock(lock);
    std::deque<Entry>().swap(entries);
}

int KelLogger::getNumMessages()
{
    const juce::ScopedLock scopedLock(lock);
    return static_cast<int>(entries.size());
}

juce::String KelLogger::getMessageAtIndex(int index)
{
    const juce::ScopedLock scopedLock(lock);
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return {};
    return formatEntry(entries[static_cast<std::size_t>(index)]);
}

void KelLogger::copyToClipboard()
{
    juce::StringArray lines;
    // The count is read again after each line, so lines logged while copying are included.
    for (int index = 0; index < getNumMessages(); ++index)
        lines.add(getMessageAtIndex(index));

    if (clipboardWriter)
        clipboardWriter(lines.joinIntoString("\n"));
}

void KelLogger::addListener(Listener* listener)
{
    const juce::ScopedLock scopedLock(lock);
    listeners.add(listener);
}

void KelLogger::removeListener(Listener* listener)
{
    const juce::ScopedLock scopedLock(lock);
    listeners.removeFirstMatchingValue(listener);
}

juce::String KelLogger::formatEntry(const Entry& entry)
{
    const juce::Time localTime(entry.time);
    return "[" + juce::String(localTime.getHours()) + ":"
         + juce::String(localTime.getMinutes()).paddedLeft('0', 2) + ":"
         + juce::String(localTime.getSeconds()).paddedLeft('0', 2) + "] " + entry.text;
}

juce::String KelLogger::redactUrl(const juce::String& url)
{
    const auto userInfo = UrlUserInfo::find(url);
    if (userInfo.isEmpty())
        return url;

    return url.substring(0, userInfo.getStart()) + "***" + url.substring(userInfo.getEnd() - 1);
}
