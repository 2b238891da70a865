#pragma once

#include <X11/Xlib.h>

// A program that takes the CLIPBOARD selection and never answers a request for its text: the
// hung clipboard owner a reader must not wait for.
class SilentClipboardOwner
{
public:
    SilentClipboardOwner();
    ~SilentClipboardOwner();

    bool owns() const;
    // Holds the selection for seconds, reading (and dropping) every request.
    void hold(double seconds);

private:
    Display* display = nullptr;
    Window window = None;
    Atom clipboard = None;
};
