#include "TestSelectionOwner.h"

#include <poll.h>

TestSelectionOwner::TestSelectionOwner(const char* selectionName, std::map<std::string, std::string> offered)
    : display(XOpenDisplay(nullptr)),
      window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0))
{
    for (auto& [target, bytes] : offered)
        bytesByTarget[XInternAtom(display, target.c_str(), False)] = std::move(bytes);

    const auto selection = XInternAtom(display, selectionName, False);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    XSync(display, False);
    owning = XGetSelectionOwner(display, selection) == window;
    serving = std::thread([this] { serve(); });
}

TestSelectionOwner::~TestSelectionOwner()
{
    stopping = true;
    serving.join();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

void TestSelectionOwner::serve()
{
    const auto dropFinished = XInternAtom(display, "XdndFinished", False);
    while (! stopping)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest)
                answer(event.xselectionrequest);
            else if (event.type == ClientMessage && event.xclient.message_type == dropFinished)
                ++finishedDrops;
        }
        pollfd socket { ConnectionNumber(display), POLLIN, 0 };
        poll(&socket, 1, 10);
    }
}

void notifyRequestor(Display* display, const XSelectionRequestEvent& request, Atom property)
{
    XSelectionEvent reply {};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = property;
    XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

void TestSelectionOwner::answer(const XSelectionRequestEvent& request)
{
    const auto offered = bytesByTarget.find(request.target);
    if (offered == bytesByTarget.end())
    {
        notifyRequestor(display, request, None);
        return;
    }
    const auto& bytes = offered->second;
    XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    answered = true;
    notifyRequestor(display, request, request.property);
}
