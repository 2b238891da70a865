#include "KeyLatency.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <poll.h>

namespace
{
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

KeyLatency::KeyLatency(Area watched) : display(XOpenDisplay(nullptr)), area(watched)
{
}

KeyLatency::~KeyLatency()
{
    if (display != nullptr)
        XCloseDisplay(display);
}

std::string KeyLatency::grab() const
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, (unsigned) area.width,
                              (unsigned) area.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::string pixels(image->data, (size_t) image->bytes_per_line * (size_t) image->height);
    XDestroyImage(image);
    return pixels;
}

void KeyLatency::press(const std::string& keyName)
{
    const auto code = XKeysymToKeycode(display, XStringToKeysym(keyName.c_str()));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

void KeyLatency::run(const std::vector<std::string>& keys, double timeoutSeconds, int intervalMilliseconds)
{
    for (const auto& key : keys)
    {
        const auto before = grab();
        const double sent = now();
        press(key);
        bool seen = false;
        while (now() - sent < timeoutSeconds)
        {
            if (grab() != before)
            {
                seen = true;
                break;
            }
            poll(nullptr, 0, 1);
        }
        times.push_back((now() - sent) * 1000.0);
        unseen += seen ? 0 : 1;
        poll(nullptr, 0, intervalMilliseconds);
    }
}
