#include "ClipboardReader.h"

#include "X11TextProperty.h"

#include <juce_events/juce_events.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace
{
using Clock = std::chrono::steady_clock;
}

struct ClipboardReader::Connection
{
    explicit Connection(Display* displayToUse)
        : display(displayToUse),
          clipboard(XInternAtom(display, "CLIPBOARD", False)),
          utf8String(XInternAtom(display, "UTF8_STRING", False)),
          properties { XInternAtom(display, "KEL_CLIPBOARD", False), XInternAtom(display, "KEL_CLIPBOARD_2", False) },
          timestamp(XInternAtom(display, "KEL_CLIPBOARD_TIME", False))
    {
        int errorBase = 0;
        followsOwner = XFixesQueryExtension(display, &fixesEventBase, &errorBase) != 0;
        window = createWindow();
    }

    ~Connection()
    {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    // Gives up the window an owner may still write to (a transfer in chunks that was refused, an
    // answer that comes too late): its writes then go to a window that is gone, never into the
    // property a later read looks at. The properties left on it go with it.
    void retireWindow()
    {
        const auto retired = window;
        window = createWindow();
        XDestroyWindow(display, retired);
        XFlush(display);
    }

    Display* const display;
    Window window = None; // receives the owners' answers
    const Atom clipboard;
    const Atom utf8String;
    // Reads take turns with these, so an answer to the read before lands where this one's is
    // not looked for.
    const Atom properties[2];
    const Atom timestamp;
    int fixesEventBase = 0;
    bool followsOwner = false;
    int nextProperty = 0;
    // Whether the last answer claimed to be UTF-8 and was not: the same bytes read as Latin-1
    // would only be another wrong text.
    bool answerRefused = false;

private:
    Window createWindow()
    {
        const auto created = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // Property changes on the window give the server's time for each request.
        XSelectInput(display, created, PropertyChangeMask);
        if (followsOwner)
            XFixesSelectSelectionInput(display, created, clipboard,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                           | XFixesSelectionClientCloseNotifyMask);
        XFlush(display);
        return created;
    }
};

ClipboardReader::ClipboardReader(juce::String displayNameToUse, int readTimeout, OwnTextReader ownTextReader)
    : juce::Thread("Clipboard reader"),
      displayName(std::move(displayNameToUse)),
      readTimeoutMilliseconds(readTimeout),
      readOwnText(std::move(ownTextReader))
{
    startThread();
}

ClipboardReader::~ClipboardReader()
{
    signalThreadShouldExit();
    wake();
    stopThread(readTimeoutMilliseconds + 5000);
}

void ClipboardReader::read(ClipboardText::TextCallback onText, unsigned long ownWindow)
{
    {
        const juce::ScopedLock scopedLock(requestLock);
        pending.callbacks.push_back(std::move(onText));
        pending.ownWindow = ownWindow;
    }
    wake();
}

juce::uint64 ClipboardReader::getChangeCount()
{
    if (! followsOwner)
        return ++changeCount;
    return changeCount.load();
}

void ClipboardReader::setChangeListener(std::function<void()> onChange)
{
    {
        const juce::ScopedLock scopedLock(requestLock);
        changeListener = std::move(onChange);
    }
    wake(); // a thread polling for a listener that is gone may sleep for good now
}

void ClipboardReader::tellChange()
{
    std::function<void()> listener;
    {
        const juce::ScopedLock scopedLock(requestLock);
        listener = changeListener;
    }
    if (listener)
        juce::MessageManager::callAsync(std::move(listener));
}

int ClipboardReader::idleWaitMilliseconds()
{
    constexpr int pollMilliseconds = 250;
    if (connection == nullptr || connection->followsOwner)
        return -1;
    const juce::ScopedLock scopedLock(requestLock);
    return changeListener ? pollMilliseconds : -1;
}

void ClipboardReader::wake()
{
    waker.wake();
}

bool ClipboardReader::takeRequest(Request& request)
{
    const juce::ScopedLock scopedLock(requestLock);
    if (pending.callbacks.empty())
        return false;
    request = std::move(pending);
    pending = Request();
    return true;
}

void ClipboardReader::waitForActivity(int timeoutMilliseconds)
{
    waker.waitFor(connection != nullptr ? ConnectionNumber(connection->display) : -1, timeoutMilliseconds);
}

void ClipboardReader::run()
{
    // Trying again on every read would make each one wait for a server that is not there.
    if (auto* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.toRawUTF8()))
    {
        connection = std::make_unique<Connection>(display);
        followsOwner = connection->followsOwner;
    }

    while (! threadShouldExit())
    {
        Request request;
        if (takeRequest(request))
        {
            serve(request);
            continue;
        }
        if (connection != nullptr)
        {
            unsigned long unused = None;
            handleQueuedEvents(None, CurrentTime, unused);
        }
        const int waitMilliseconds = idleWaitMilliseconds();
        waitForActivity(waitMilliseconds);
        if (waitMilliseconds >= 0)
            tellChange();
    }
    connection.reset();
}

void ClipboardReader::serve(Request& request)
{
    // Without a reachable X server the clipboard reads as empty.
    if (connection == nullptr)
    {
        deliver(request, juce::String());
        return;
    }

    const auto owner = XGetSelectionOwner(connection->display, connection->clipboard);
    if (owner == None)
        deliver(request, juce::String());
    else if (owner == request.ownWindow)
        deliverOwnText(request); // this program cannot answer its own request while it waits
    else
        deliver(request, readOwnersText());
}

void ClipboardReader::deliver(Request& request, const std::optional<juce::String>& text)
{
    juce::MessageManager::callAsync([callbacks = std::move(request.callbacks), text] {
        for (const auto& onText : callbacks)
            onText(text);
    });
}

void ClipboardReader::deliverOwnText(Request& request) const
{
    juce::MessageManager::callAsync([callbacks = std::move(request.callbacks), ownText = readOwnText] {
        const auto text = ownText ? ownText() : juce::String();
        for (const auto& onText : callbacks)
            onText(text);
    });
}

std::optional<juce::String> ClipboardReader::readOwnersText()
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMilliseconds);
    const auto requestTime = askServerTime();
    const auto window = connection->window;
    connection->answerRefused = false;
    const auto text = readAs(connection->utf8String, requestTime, deadline);
    // An owner that offers no UTF-8 may still offer Latin-1; one whose answer was refused as too
    // large would only start the same transfer again.
    if (text.has_value() && text->isEmpty() && connection->window == window && ! connection->answerRefused)
        return readAs(XA_STRING, requestTime, deadline);
    return text;
}

// The server's time now, which the owner copies into its answer: the answer names its request.
unsigned long ClipboardReader::askServerTime()
{
    auto& c = *connection;
    XChangeProperty(c.display, c.window, c.timestamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    for (;;)
    {
        XEvent event;
        XWindowEvent(c.display, c.window, PropertyChangeMask, &event);
        if (event.xproperty.atom == c.timestamp)
            return event.xproperty.time;
    }
}

std::optional<juce::String> ClipboardReader::readAs(unsigned long target, unsigned long requestTime, TimePoint deadline)
{
    auto& c = *connection;
    const auto property = c.properties[c.nextProperty];
    c.nextProperty = 1 - c.nextProperty;
    XDeleteProperty(c.display, c.window, property);
    XConvertSelection(c.display, c.clipboard, target, property, c.window, requestTime);
    XFlush(c.display);

    for (;;)
    {
        unsigned long answerProperty = None;
        if (handleQueuedEvents(target, requestTime, answerProperty))
        {
            if (answerProperty != property)
                return juce::String(); // the owner does not offer this form
            return readAnswer(property);
        }

        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0 || threadShouldExit())
        {
            c.retireWindow(); // the owner may still answer into the property
            return std::nullopt;
        }
        waitForActivity(static_cast<int>(remaining));
    }
}

bool ClipboardReader::handleQueuedEvents(unsigned long target, unsigned long requestTime, unsigned long& answerProperty)
{
    auto& c = *connection;
    bool answered = false;
    bool ownerChanged = false;
    while (XPending(c.display) > 0)
    {
        XEvent event;
        XNextEvent(c.display, &event);
        if (c.followsOwner && event.type == c.fixesEventBase + XFixesSelectionNotify)
        {
            ++changeCount;
            ownerChanged = true;
            continue;
        }
        if (event.type != SelectionNotify || answered || target == None)
            continue;

        const auto& answer = event.xselection;
        if (answer.requestor == c.window && answer.selection == c.clipboard && answer.target == target
            && answer.time == requestTime)
        {
            answered = true;
            answerProperty = answer.property;
        }
    }
    if (ownerChanged)
        tellChange();
    return answered;
}

juce::String ClipboardReader::readAnswer(unsigned long property)
{
    auto& c = *connection;
    // Read before it is deleted: deleting an incremental transfer's announcement tells the owner
    // to start sending the chunks.
    const auto reading = X11TextProperty::read(c.display, c.window, property);
    // A text too large for one property is nothing a user copied as a link.
    if (reading.outcome == X11TextProperty::Outcome::tooLarge)
    {
        c.retireWindow();
        return {};
    }
    XDeleteProperty(c.display, c.window, property);
    c.answerRefused = reading.outcome == X11TextProperty::Outcome::notUtf8;
    if (c.answerRefused)
        juce::Logger::writeToLog("Copied text that is not UTF-8 was refused");
    return reading.text;
}
