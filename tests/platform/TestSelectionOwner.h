#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

// Tells the requestor that its request was answered in property, or refused when it is None.
void notifyRequestor(Display* display, const XSelectionRequestEvent& request, Atom property);

// Another program on the test's X display that owns one selection and answers requests for it
// from a thread of its own: each target it offers gets its bytes, any other is refused.
class TestSelectionOwner
{
public:
    TestSelectionOwner(const char* selectionName, std::map<std::string, std::string> bytesByTarget);
    ~TestSelectionOwner();

    bool owns() const { return owning; }
    // The owner's window, which a drag source names in its messages.
    Window getWindow() const { return window; }
    // Whether a request for an offered target was answered.
    bool wasAsked() const { return answered; }
    // How many times a drop target told this drag source that it is done with a drop.
    int getFinishedDrops() const { return finishedDrops; }

private:
    void serve();
    void answer(const XSelectionRequestEvent& request);

    Display* const display;
    const Window window;
    std::map<Atom, std::string> bytesByTarget;
    bool owning = false;
    std::atomic<bool> answered { false };
    std::atomic<int> finishedDrops { 0 };
    std::atomic<bool> stopping { false };
    std::thread serving;
};
