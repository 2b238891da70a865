#include "XEmbedTrayIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <string>

namespace
{
constexpr long dockRequest = 0;            // SYSTEM_TRAY_REQUEST_DOCK
constexpr unsigned long xembedMapped = 1;  // XEMBED_MAPPED: the host maps the window when it embeds it
constexpr int requestedSize = 22;          // what the icon asks for; the host decides

// One colour channel of a TrueColor pixel, placed by its mask.
struct Channel
{
    explicit Channel(unsigned long channelMask) : mask(channelMask)
    {
        while (mask != 0 && ((mask >> shift) & 1) == 0)
            ++shift;
        maximum = mask >> shift;
    }

    unsigned long pack(unsigned int value) const
    {
        return (((unsigned long) value * maximum + 127) / 255) << shift;
    }

    unsigned int unpack(unsigned long pixel) const
    {
        return maximum == 0 ? 0 : (unsigned int) ((((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
    }

    unsigned long mask;
    int shift = 0;
    unsigned long maximum = 0;
};

struct PixelFormat
{
    PixelFormat(const XImage& image, int depth)
        : red(image.red_mask), green(image.green_mask), blue(image.blue_mask),
          alpha(depth == 32 ? ~(image.red_mask | image.green_mask | image.blue_mask) & 0xffffffffUL : 0)
    {
    }

    // The source is premultiplied, as JUCE keeps it. Where the host composites (an alpha channel
    // in the window) the pixel goes as it is; otherwise it is laid over what the window shows.
    unsigned long compose(const juce::PixelARGB& source, unsigned long background) const
    {
        if (alpha.mask != 0)
            return red.pack(source.getRed()) | green.pack(source.getGreen()) | blue.pack(source.getBlue())
                   | alpha.pack(source.getAlpha());

        const auto over = [&](unsigned int top, const Channel& channel)
        { return top + (channel.unpack(background) * (255u - source.getAlpha()) + 127) / 255; };
        return red.pack(over(source.getRed(), red)) | green.pack(over(source.getGreen(), green))
               | blue.pack(over(source.getBlue(), blue));
    }

    Channel red, green, blue, alpha;
};

unsigned long internAtom(Display* display, const std::string& name)
{
    return XInternAtom(display, name.c_str(), False);
}
}

XEmbedTrayIcon::XEmbedTrayIcon(const juce::Image& iconPicture, const juce::String& iconTitle)
    : XEmbedTrayIcon(iconPicture, iconTitle, Timing())
{
}

XEmbedTrayIcon::XEmbedTrayIcon(const juce::Image& iconPicture, const juce::String& iconTitle, Timing retryTiming)
    : picture(iconPicture.convertedToFormat(juce::Image::ARGB)), title(iconTitle), timing(retryTiming)
{
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;

    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    atoms.selection = internAtom(display, "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
    atoms.opcode = internAtom(display, "_NET_SYSTEM_TRAY_OPCODE");
    atoms.trayVisual = internAtom(display, "_NET_SYSTEM_TRAY_VISUAL");
    atoms.manager = internAtom(display, "MANAGER");
    atoms.xembedInfo = internAtom(display, "_XEMBED_INFO");
    atoms.netWmName = internAtom(display, "_NET_WM_NAME");
    atoms.netWmPid = internAtom(display, "_NET_WM_PID");
    atoms.utf8String = internAtom(display, "UTF8_STRING");

    // A host that starts later announces itself to the root window.
    XSelectInput(display, root, StructureNotifyMask);
    lookForHost();

    juce::LinuxEventLoop::registerFdCallback(ConnectionNumber(display), [this](int) { handlePendingEvents(); });
    reportedDocked = isDocked();
    // The host's first answers may have come in with the replies read above.
    queryAgainIfEventsQueued();
}

XEmbedTrayIcon::~XEmbedTrayIcon()
{
    cancelPendingUpdate();
    stopTimer();
    if (display == nullptr)
        return;
    juce::LinuxEventLoop::unregisterFdCallback(ConnectionNumber(display));
    destroyWindow();
    XCloseDisplay(display);
}

bool XEmbedTrayIcon::isDocked()
{
    if (display == nullptr || window == None || manager == None || ! embedded)
        return false;

    ::Window rootOfTree = None, parent = None, *children = nullptr;
    unsigned int numChildren = 0;
    const bool gotTree = XQueryTree(display, window, &rootOfTree, &parent, &children, &numChildren) != 0;
    if (children != nullptr)
        XFree(children);

    XWindowAttributes attributes {};
    const bool gotAttributes = XGetWindowAttributes(display, window, &attributes) != 0;
    queryAgainIfEventsQueued();

    // Taken out of the root window by someone while a host is there, and viewable, which means
    // mapped with every ancestor mapped: the user can see it.
    return gotTree && gotAttributes && parent != None && parent != root && attributes.map_state == IsViewable
           && attributes.width >= smallestUsableSize && attributes.height >= smallestUsableSize;
}

bool XEmbedTrayIcon::waitUntilDocked(int timeoutMilliseconds)
{
    if (display == nullptr)
        return false;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax(0, timeoutMilliseconds);
    for (;;)
    {
        handlePendingEvents();
        if (manager == None)
            return false;
        if (isDocked())
            return true;
        if (XQLength(display) > 0)
            continue;

        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        pollfd connection { ConnectionNumber(display), POLLIN, 0 };
        poll(&connection, 1, (int) (deadline - now));
    }
}

void XEmbedTrayIcon::handleAsyncUpdate()
{
    handlePendingEvents();
}

void XEmbedTrayIcon::timerCallback()
{
    stopTimer();
    if (display != nullptr && manager != None && window == None)
        offerWindowToHost();
}

void XEmbedTrayIcon::queryAgainIfEventsQueued()
{
    // A reply read from the connection can bring events along; the connection's descriptor will
    // not wake the message loop for those.
    if (XQLength(display) > 0)
        triggerAsyncUpdate();
}

void XEmbedTrayIcon::handlePendingEvents()
{
    if (display == nullptr || handlingEvents)
        return;

    const std::weak_ptr<bool> stillAlive = alive;
    handlingEvents = true;
    bool dockingMayHaveChanged = false;
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress && event.xbutton.window == window)
        {
            handlingEvents = false;
            // Buttons 4 to 7 are the wheel: scrolling over the tray is not a press.
            if (onPress && event.xbutton.button <= Button3)
                onPress();
            if (stillAlive.expired())
                return;
            handlingEvents = true;
            continue;
        }
        dockingMayHaveChanged = handleEvent(event) || dockingMayHaveChanged;
    }
    handlingEvents = false;

    if (dockingMayHaveChanged)
        reportDockingIfChanged();
}

bool XEmbedTrayIcon::handleEvent(XEvent& event)
{
    switch (event.type)
    {
        case ClientMessage:
            if (event.xclient.message_type == atoms.manager && (unsigned long) event.xclient.data.l[1] == atoms.selection
                && (unsigned long) event.xclient.data.l[2] != manager)
            {
                if (manager != None)
                    XSelectInput(display, manager, NoEventMask);
                lookForHost();
                return true;
            }
            return false;

        case DestroyNotify:
            if (window != None && event.xdestroywindow.window == window)
            {
                // The host threw the icon away but may still be there: without a fresh offer
                // the icon would stay gone while the program thinks it has one.
                forgetDestroyedWindow();
                if (manager != None)
                    offerAgainAfterLoss();
                return true;
            }
            if (event.xdestroywindow.window != manager || manager == None)
                return false;
            manager = None;
            destroyWindow();
            lookForHost(); // another host may have taken over already
            return true;

        case ReparentNotify:
            if (event.xreparent.window != window)
                return false;
            if (event.xreparent.parent == root)
            {
                // Dropped by the host: hide it, or it would turn into a stray top-level window.
                embedded = false;
                embedder = None;
                XUnmapWindow(display, window);
                return true;
            }
            embedded = true;
            embedder = event.xreparent.parent;
            followParentBackground();
            return true;

        case ConfigureNotify:
            if (event.xconfigure.window != window)
                return false;
            width = event.xconfigure.width;
            height = event.xconfigure.height;
            return true;

        case MapNotify:
        case UnmapNotify:
        case VisibilityNotify: // also an ancestor mapped or unmapped
            return event.xany.window == window;

        case Expose:
            if (event.xexpose.window == window && event.xexpose.count == 0)
                paint();
            return event.xexpose.window == window;

        default:
            return false;
    }
}

void XEmbedTrayIcon::reportDockingIfChanged()
{
    const bool docked = isDocked();
    if (docked == reportedDocked)
        return;
    reportedDocked = docked;
    if (onDockingChanged)
        onDockingChanged();
}

void XEmbedTrayIcon::lookForHost()
{
    // Held while the owner is taken and watched, so it cannot vanish unnoticed in between.
    XGrabServer(display);
    manager = XGetSelectionOwner(display, atoms.selection);
    if (manager != None)
        XSelectInput(display, manager, StructureNotifyMask);
    XUngrabServer(display);
    XFlush(display);

    if (manager != None)
        offerWindowToHost();
}

void XEmbedTrayIcon::offerAgainAfterLoss()
{
    // A host that destroys every window it is offered would otherwise get a fresh one at once,
    // again and again, as fast as both programs run.
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastOfferTime >= (juce::uint32) timing.longestRetryPauseMilliseconds)
        retryPause = 0; // the last window lived long enough: a host that rebuilt its tray once
    if (retryPause == 0)
    {
        retryPause = timing.firstRetryPauseMilliseconds;
        offerWindowToHost();
        return;
    }
    if (! retryPauseLogged)
    {
        retryPauseLogged = true;
        juce::Logger::writeToLog("The tray keeps destroying the icon; offering it again after growing pauses");
    }
    startTimer(retryPause);
    retryPause = juce::jmin(retryPause * 2, timing.longestRetryPauseMilliseconds);
}

void XEmbedTrayIcon::offerWindowToHost()
{
    stopTimer();
    lastOfferTime = juce::Time::getMillisecondCounter();
    // Each host gets a window of its own: the visual it asks for may differ from the last one's.
    destroyWindow();

    XVisualInfo chosen {};
    bool found = false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, manager, atoms.trayVisual, 0, 1, False, XA_VISUALID, &type, &format, &count,
                           &remaining, &data)
            == Success
        && data != nullptr && format == 32 && count == 1)
    {
        XVisualInfo wanted {};
        wanted.visualid = (VisualID) * reinterpret_cast<unsigned long*>(data);
        wanted.screen = screen;
        int numMatches = 0;
        if (auto* matches = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &numMatches))
        {
            chosen = matches[0];
            found = numMatches > 0;
            XFree(matches);
        }
    }
    if (data != nullptr)
        XFree(data);

    if (! found)
        found = XMatchVisualInfo(display, screen, 24, TrueColor, &chosen) != 0;
    if (! found)
    {
        chosen.visual = DefaultVisual(display, screen);
        chosen.depth = DefaultDepth(display, screen);
    }

    createWindow(chosen.visual, chosen.depth);

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = manager;
    request.xclient.message_type = atoms.opcode;
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = dockRequest;
    request.xclient.data.l[2] = (long) window;
    XSendEvent(display, manager, False, NoEventMask, &request);
    XFlush(display);
    // A quick host's answers can be read in with the requests above, out of the descriptor's sight.
    queryAgainIfEventsQueued();
}

void XEmbedTrayIcon::createWindow(void* visual, int windowDepth)
{
    depth = windowDepth;
    withAlpha = windowDepth == 32;
    colormap = XCreateColormap(display, root, static_cast<Visual*>(visual), AllocNone);

    XSetWindowAttributes attributes {};
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0; // fully transparent where the window has an alpha channel
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | VisibilityChangeMask;
    const unsigned long valueMask = CWColormap | CWBorderPixel | CWEventMask | (withAlpha ? CWBackPixel : 0);
    width = height = requestedSize;
    window = XCreateWindow(display, root, 0, 0, (unsigned int) width, (unsigned int) height, 0, windowDepth,
                           InputOutput, static_cast<Visual*>(visual), valueMask, &attributes);
    gc = XCreateGC(display, window, 0, nullptr);
    describeWindow();
}

void XEmbedTrayIcon::describeWindow()
{
    // Hosts that size an icon by its hints would otherwise give it a single pixel.
    if (auto* hints = XAllocSizeHints())
    {
        hints->flags = PMinSize | PBaseSize;
        hints->min_width = hints->min_height = requestedSize;
        hints->base_width = hints->base_height = requestedSize;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }

    const long xembedInfo[] { 0, (long) xembedMapped }; // protocol version, flags
    XChangeProperty(display, window, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(xembedInfo), 2);

    const auto utf8Title = title.toStdString();
    XChangeProperty(display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8Title.data()), (int) utf8Title.size());
    XStoreName(display, window, utf8Title.c_str());

    // Tools that map windows to processes look for these, as on every other window of the program.
    const long pid = (long) getpid();
    XChangeProperty(display, window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    char hostName[256] {};
    if (gethostname(hostName, sizeof(hostName) - 1) == 0)
    {
        XTextProperty machine {};
        char* names[] { hostName };
        if (XStringListToTextProperty(names, 1, &machine) != 0)
        {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
    }

    XClassHint classHint {};
    char name[] = "kel";
    classHint.res_name = name;
    classHint.res_class = name;
    XSetClassHint(display, window, &classHint);
}

void XEmbedTrayIcon::destroyWindow()
{
    if (window == None)
        return;
    XDestroyWindow(display, window);
    forgetDestroyedWindow();
}

void XEmbedTrayIcon::forgetDestroyedWindow()
{
    XFreeGC(display, static_cast<GC>(gc));
    XFreeColormap(display, colormap);
    XFlush(display);
    gc = nullptr;
    window = None;
    colormap = None;
    embedded = false;
    embedder = None;
}

void XEmbedTrayIcon::followParentBackground()
{
    // Without an alpha channel the picture is laid over the host's own background, which only a
    // parent of the same depth can lend.
    XWindowAttributes parent {};
    if (withAlpha || embedder == None || XGetWindowAttributes(display, embedder, &parent) == 0 || parent.depth != depth)
        return;
    XSetWindowBackgroundPixmap(display, window, ParentRelative);
    XClearArea(display, window, 0, 0, 0, 0, True);
    XFlush(display);
}

void XEmbedTrayIcon::paint()
{
    if (window == None || width <= 0 || height <= 0)
        return;

    juce::Image scaled(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(scaled);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImageWithin(picture, 0, 0, width, height, juce::RectanglePlacement::centred);
    }

    XImage* target = nullptr;
    if (! withAlpha)
    {
        XClearArea(display, window, 0, 0, 0, 0, False);
        target = XGetImage(display, window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    }
    if (target == nullptr)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes(display, window, &attributes);
        target = XCreateImage(display, attributes.visual, (unsigned int) depth, ZPixmap, 0, nullptr,
                              (unsigned int) width, (unsigned int) height, 32, 0);
        if (target == nullptr)
            return;
        target->data = static_cast<char*>(calloc((size_t) target->bytes_per_line * (size_t) height, 1));
    }

    const PixelFormat format(*target, depth);
    const juce::Image::BitmapData pixels(scaled, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& source = *reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(x, y));
            XPutPixel(target, x, y, format.compose(source, XGetPixel(target, x, y)));
        }

    XPutImage(display, window, static_cast<GC>(gc), target, 0, 0, 0, 0, (unsigned int) width, (unsigned int) height);
    XDestroyImage(target);
    XFlush(display);
    queryAgainIfEventsQueued();
}
