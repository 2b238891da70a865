#include "TestTrayHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <string>

namespace
{
constexpr long dockRequest = 0;           // SYSTEM_TRAY_REQUEST_DOCK
constexpr long embeddedNotify = 0;        // XEMBED_EMBEDDED_NOTIFY
constexpr unsigned long xembedMapped = 1; // XEMBED_MAPPED

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

// A 32-bit client message about a window, sent to that window; data starts with the time.
void sendClientMessage(Display* display, Window window, const char* type, long eventMask, long first, long second,
                       long third)
{
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = atom(display, type);
    message.xclient.format = 32;
    message.xclient.data.l[0] = CurrentTime;
    message.xclient.data.l[1] = first;
    message.xclient.data.l[2] = second;
    message.xclient.data.l[3] = third;
    XSendEvent(display, window, False, eventMask, &message);
}
}

TestTrayHost::TestTrayHost(Options hostOptions) : options(hostOptions)
{
    Display* connection = XOpenDisplay(nullptr);
    if (connection == nullptr)
        return;
    display = connection;

    const auto screen = DefaultScreen(connection);
    const Window root = RootWindow(connection, screen);
    const Atom selection = atom(connection, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str());
    if (XGetSelectionOwner(connection, selection) != None)
        return;

    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    hostWindow = XCreateWindow(connection, root, 0, 0, 400, 64, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect, &attributes);
    XMapWindow(connection, hostWindow);

    XVisualInfo argb {};
    if (options.announceArgbVisual && XMatchVisualInfo(connection, screen, 32, TrueColor, &argb) != 0)
    {
        argbVisualId = argb.visualid;
        const long visualId = (long) argb.visualid;
        XChangeProperty(connection, hostWindow, atom(connection, "_NET_SYSTEM_TRAY_VISUAL"), XA_VISUALID, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&visualId), 1);
    }

    XSetSelectionOwner(connection, selection, hostWindow, CurrentTime);
    running = XGetSelectionOwner(connection, selection) == hostWindow;
    if (! running)
        return;

    // Icons that started before the host are waiting for this.
    sendClientMessage(connection, root, "MANAGER", StructureNotifyMask, (long) selection, (long) hostWindow, 0);
    XSync(connection, False);
    thread = std::thread([this] { serve(); });
}

bool TestTrayHost::anyHostRuns()
{
    Display* connection = XOpenDisplay(nullptr);
    if (connection == nullptr)
        return false;
    const auto name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(connection));
    const bool owned = XGetSelectionOwner(connection, atom(connection, name.c_str())) != None;
    XCloseDisplay(connection);
    return owned;
}

TestTrayHost::~TestTrayHost()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
    // Closing the connection is what a quitting host does: the server destroys its windows and
    // hands every icon in its save-set back to the root window.
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

std::vector<unsigned long> TestTrayHost::getDockedIcons() const
{
    const std::lock_guard<std::mutex> guard(iconsLock);
    return icons;
}

void TestTrayHost::serve()
{
    auto* connection = static_cast<Display*>(display);
    const Atom opcode = atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    const Atom xembedInfo = atom(connection, "_XEMBED_INFO");
    while (! stopping)
    {
        while (XPending(connection) > 0)
        {
            XEvent event;
            XNextEvent(connection, &event);
            if (event.type == ClientMessage && event.xclient.message_type == opcode
                && event.xclient.data.l[1] == dockRequest)
            {
                ++requests;
                dock((unsigned long) event.xclient.data.l[2]);
            }
            else if (event.type == PropertyNotify && event.xproperty.atom == xembedInfo)
                followEmbeddingInfo(event.xproperty.window);
            else if (event.type == DestroyNotify)
            {
                const std::lock_guard<std::mutex> guard(iconsLock);
                icons.erase(std::remove(icons.begin(), icons.end(), event.xdestroywindow.window), icons.end());
            }
        }
        if (destroyRequested.exchange(false))
            destroyIcons();
        pollfd connectionFd { ConnectionNumber(connection), POLLIN, 0 };
        poll(&connectionFd, 1, 20); // bounds how long a stop or destroy request waits
    }
}

void TestTrayHost::destroyIcons()
{
    auto* connection = static_cast<Display*>(display);
    for (const auto icon : getDockedIcons())
        XDestroyWindow(connection, icon);
    XSync(connection, False); // their DestroyNotify takes them off the docked list
}

void TestTrayHost::dock(unsigned long icon)
{
    auto* connection = static_cast<Display*>(display);
    XWindowAttributes iconAttributes {};
    if (XGetWindowAttributes(connection, icon, &iconAttributes) == 0)
        return;
    if (iconAttributes.depth == 32 && XVisualIDFromVisual(iconAttributes.visual) != argbVisualId)
    {
        ++refused; // "cannot embed icon": an alpha channel this host did not ask for
        return;
    }

    // The socket takes the icon's visual, so an icon's background can come from its parent.
    XSetWindowAttributes attributes {};
    attributes.colormap = XCreateColormap(connection, hostWindow, iconAttributes.visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0x336699;
    const int slot = docked.load();
    const Window socket = XCreateWindow(connection, hostWindow, 4 + slot * (options.iconSize + 4), 4,
                                        (unsigned int) options.iconSize, (unsigned int) options.iconSize, 0,
                                        iconAttributes.depth, InputOutput, iconAttributes.visual,
                                        CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapWindow(connection, socket);

    XSelectInput(connection, icon, StructureNotifyMask | PropertyChangeMask);
    XAddToSaveSet(connection, icon);
    XReparentWindow(connection, icon, socket, 0, 0);
    XResizeWindow(connection, icon, (unsigned int) options.iconSize, (unsigned int) options.iconSize);
    followEmbeddingInfo(icon);

    if (options.notice == Notice::standard)
        sendClientMessage(connection, icon, "_XEMBED", NoEventMask, embeddedNotify, 0, (long) socket);
    else if (options.notice == Notice::likeI3bar)
        sendClientMessage(connection, icon, "_XEMBED", NoEventMask, (long) atom(connection, "XEMBED_EMBEDDED_NOTIFY"),
                          (long) socket, 0);
    XSync(connection, False);

    {
        const std::lock_guard<std::mutex> guard(iconsLock);
        icons.push_back(icon);
    }
    ++docked;
    if (destroyingEveryIcon)
        destroyIcons();
}

void TestTrayHost::followEmbeddingInfo(unsigned long icon)
{
    // An embedded window is shown exactly while its _XEMBED_INFO says XEMBED_MAPPED; without the
    // property it stays hidden.
    auto* connection = static_cast<Display*>(display);
    const Atom xembedInfo = atom(connection, "_XEMBED_INFO");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool mapped = false;
    if (XGetWindowProperty(connection, icon, xembedInfo, 0, 2, False, xembedInfo, &type, &format, &count, &remaining,
                           &data)
            == Success
        && data != nullptr && format == 32 && count == 2)
        mapped = (reinterpret_cast<unsigned long*>(data)[1] & xembedMapped) != 0;
    if (data != nullptr)
        XFree(data);

    if (mapped)
        XMapWindow(connection, icon);
    else
        XUnmapWindow(connection, icon);
    XSync(connection, False);
}
