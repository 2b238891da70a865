// Shared entry point of every test executable: JUCE's message manager and
// singletons are set up once for the process, then GoogleTest runs.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace
{
// JUCE installs a forgiving X error handler only inside a JUCEApplication. Test processes have
// none, so Xlib's default would end the whole process on the first asynchronous error, such as a
// query about a window the window manager has just destroyed, which the program itself shrugs off.
int logXError(Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::fprintf(stderr, "X error ignored: %s (request %d)\n", text, static_cast<int>(event->request_code));
    return 0;
}
}

int main(int argc, char** argv)
{
    // Test helpers (the tray host) talk to the X server from threads of their own.
    XInitThreads();
    ::testing::InitGoogleTest(&argc, argv);
    XSetErrorHandler(logXError);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
