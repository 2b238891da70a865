#include "TestTrayHost.h"

#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace
{
constexpr long dockRequest = 0; // SYSTEM_TRAY_REQUEST_DOCK
}

TestTrayHost::TestTrayHost()
{
    Display* connection = XOpenDisplay(nullptr);
    if (connection == nullptr)
        return;
    display = connection;

    const auto screen = DefaultScreen(connection);
    const Atom selection = XInternAtom(connection, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
    if (XGetSelectionOwner(connection, selection) != None)
        return;

    hostWindow = XCreateSimpleWindow(connection, RootWindow(connection, screen), 0, 0, 64, 32, 0, 0, 0);
    XSetSelectionOwner(connection, selection, hostWindow, CurrentTime);
    XSync(connection, False);
    running = XGetSelectionOwner(connection, selection) == hostWindow;
    if (running)
        thread = std::thread([this] { serve(); });
}

TestTrayHost::~TestTrayHost()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
    if (display != nullptr)
    {
        auto* connection = static_cast<Display*>(display);
        if (hostWindow != 0)
            XDestroyWindow(connection, hostWindow);
        XCloseDisplay(connection);
    }
}

void TestTrayHost::serve()
{
    auto* connection = static_cast<Display*>(display);
    const Atom opcode = XInternAtom(connection, "_NET_SYSTEM_TRAY_OPCODE", False);
    while (! stopping)
    {
        while (XPending(connection) > 0)
        {
            XEvent event;
            XNextEvent(connection, &event);
            if (event.type == ClientMessage && event.xclient.message_type == opcode
                && event.xclient.data.l[1] == dockRequest)
            {
                // The icon may be gone already; the test main's X error handler shrugs that off.
                const Window icon = (Window) event.xclient.data.l[2];
                XReparentWindow(connection, icon, hostWindow, 0, 0);
                XMapWindow(connection, icon);
                XSync(connection, False);
                ++docked;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
