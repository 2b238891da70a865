#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

juce::Image ScreenGrab::wholeScreen()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, root, &attributes);
    XImage* grabbed = XGetImage(display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                AllPlanes, ZPixmap);
    juce::Image image;
    if (grabbed != nullptr)
    {
        image = juce::Image(juce::Image::RGB, attributes.width, attributes.height, false);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel(grabbed, x, y);
                image.setPixelAt(x, y, juce::Colour((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                    (juce::uint8) (pixel & 0xff)));
            }
        XDestroyImage(grabbed);
    }
    XCloseDisplay(display);
    return image;
}
