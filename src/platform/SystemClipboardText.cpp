#include "SystemClipboardText.h"

// The framework's X11 declarations (its window system and display lock) are needed to tell
// whether this program owns the clipboard and to hand its text over at once.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <poll.h>

#include <chrono>

namespace juce
{
// The framework's hidden window that owns the selections this program sets and answers for
// them. Its own clipboard read compares the owner with it in the same way.
extern ::Window juce_messageWindowHandle;
}

namespace
{
// Texts beyond this come from no copied link; larger ones are not read.
constexpr long maxTextBytes = 1 << 20;

// The longest single wait, so that a missed wake-up costs little.
constexpr int maxPollMilliseconds = 20;

using Clock = std::chrono::steady_clock;

juce::String fromLatin1(const unsigned char* data, unsigned long size)
{
    juce::String text;
    text.preallocateBytes(size * 2);
    for (unsigned long index = 0; index < size && data[index] != 0; ++index)
        text += static_cast<juce::juce_wchar>(data[index]);
    return text;
}

juce::String fromUtf8(const unsigned char* data, unsigned long size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto length = static_cast<int>(size);
    // Bytes that are not UTF-8 are no text a user copied.
    return juce::CharPointer_UTF8::isValidString(bytes, length) ? juce::String::fromUTF8(bytes, length) : juce::String();
}

bool isOwnedByThisProgram(Window owner)
{
    return juce::XWindowSystem::getInstanceWithoutCreating() != nullptr && owner == juce::juce_messageWindowHandle;
}
}

struct SystemClipboardText::Connection
{
    explicit Connection(Display* displayToUse)
        : display(displayToUse),
          window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
          clipboard(XInternAtom(display, "CLIPBOARD", False)),
          utf8String(XInternAtom(display, "UTF8_STRING", False)),
          incremental(XInternAtom(display, "INCR", False)),
          property(XInternAtom(display, "KEL_CLIPBOARD", False))
    {
    }

    ~Connection()
    {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    Display* const display;
    const Window window; // receives the owner's answers
    const Atom clipboard;
    const Atom utf8String;
    const Atom incremental;
    const Atom property;
};

SystemClipboardText::SystemClipboardText(juce::String displayNameToUse, int readTimeout)
    : displayName(std::move(displayNameToUse)), readTimeoutMilliseconds(readTimeout)
{
}

SystemClipboardText::~SystemClipboardText() = default;

void SystemClipboardText::setText(const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard(text);

    // The framework's claim on the selections waits in its output buffer; sending it now lets
    // every reader see the new owner at once.
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windowSystem->getDisplay())
        {
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            XSync(display, False);
        }
}

juce::String SystemClipboardText::getText()
{
    const juce::ScopedLock scopedLock(lock);
    openOnce();
    if (connection == nullptr)
        return {};

    const auto owner = XGetSelectionOwner(connection->display, connection->clipboard);
    if (owner == None)
        return {};
    // This program cannot answer its own request while the caller holds up the message thread.
    if (isOwnedByThisProgram(owner))
        return juce::XWindowSystem::getInstanceWithoutCreating()->getLocalClipboardContent();

    dropStaleAnswers();
    const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMilliseconds);
    if (auto text = readAs(connection->utf8String, deadline))
        return *text;
    // An owner that offers no UTF-8 may still offer Latin-1.
    if (auto text = readAs(XA_STRING, deadline))
        return *text;
    return {};
}

void SystemClipboardText::openOnce()
{
    if (openAttempted)
        return;
    openAttempted = true;

    // Trying again on every read would make each one wait for a server that is not there.
    if (auto* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.toRawUTF8()))
        connection = std::make_unique<Connection>(display);
}

// Answers to earlier reads that came after their time was up must not pass for the next one.
void SystemClipboardText::dropStaleAnswers()
{
    XEvent event;
    while (XCheckTypedWindowEvent(connection->display, connection->window, SelectionNotify, &event))
    {
    }
    XDeleteProperty(connection->display, connection->window, connection->property);
}

std::optional<juce::String> SystemClipboardText::readAs(unsigned long target, TimePoint deadline)
{
    auto* display = connection->display;
    XConvertSelection(display, connection->clipboard, target, connection->property, connection->window, CurrentTime);
    XFlush(display);

    for (;;)
    {
        XEvent event;
        while (XCheckTypedWindowEvent(display, connection->window, SelectionNotify, &event))
        {
            const auto& answer = event.xselection;
            if (answer.selection != connection->clipboard || answer.target != target)
                continue;
            if (answer.property == None)
                return std::nullopt; // the owner does not offer this form
            return readAnswer();
        }

        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return std::nullopt;
        pollfd socket { ConnectionNumber(display), POLLIN, 0 };
        poll(&socket, 1, static_cast<int>(juce::jmin<long long>(remaining, maxPollMilliseconds)));
    }
}

juce::String SystemClipboardText::readAnswer()
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    const auto status = XGetWindowProperty(connection->display, connection->window, connection->property, 0,
                                           maxTextBytes / 4, True, AnyPropertyType, &type, &format, &count,
                                           &bytesAfter, &data);
    const std::unique_ptr<unsigned char, decltype(&XFree)> owned(data, XFree);
    if (status != Success || data == nullptr || format != 8)
        return {};
    // An incremental transfer announces a text too large for one property: nothing a user
    // copied as a link.
    if (type == connection->incremental || bytesAfter > 0)
        return {};
    if (type == connection->utf8String)
        return fromUtf8(data, count);
    if (type == XA_STRING)
        return fromLatin1(data, count);
    return {};
}

ClipboardText& ClipboardText::system()
{
    static SystemClipboardText clipboard;
    return clipboard;
}
