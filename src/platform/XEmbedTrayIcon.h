#pragma once

#include "TrayIcon.h"

#include <juce_events/juce_events.h>

#include <memory>

struct _XDisplay;
union _XEvent;

// A tray icon after the freedesktop system-tray and XEmbed protocols, on a display connection of
// its own whose events are handled on the message thread. It asks the host named by the selection
// _NET_SYSTEM_TRAY_S<screen> to dock a window created with the visual the host announces (a 24-bit
// one when it announces none: hosts refuse windows with an alpha channel they did not ask for),
// lets the host map it through _XEMBED_INFO, and draws the picture scaled to whatever size the host
// gives. A host that starts later is found through its MANAGER announcement; one that goes away
// takes the icon's window with it, and the next host gets a fresh one. A host that destroys the
// icon's window while it stays is offered a fresh one too, at once the first time and after
// growing pauses while it keeps doing so.
//
// Whether the icon is docked is judged from what the X server says about its window, never from
// the host's embedding notice, whose fields not every host fills the same way and which some hosts
// never send.
class XEmbedTrayIcon : public TrayIcon, private juce::AsyncUpdater, private juce::Timer
{
public:
    struct Timing
    {
        // The pauses before offering a fresh window to a host that destroyed the last one soon
        // after it was offered: the first, doubled at each further loss up to the longest.
        int firstRetryPauseMilliseconds = 100;
        int longestRetryPauseMilliseconds = 4000;
    };

    XEmbedTrayIcon(const juce::Image& picture, const juce::String& title);
    XEmbedTrayIcon(const juce::Image& picture, const juce::String& title, Timing timing);
    ~XEmbedTrayIcon() override;

    bool isDocked() override;
    bool waitUntilDocked(int timeoutMilliseconds) override;

    // The host has taken the icon's window into one of its own, which does not yet mean the
    // user can see it.
    bool isEmbedded() const { return embedded; }

    // The window offered to the current host; none while no host is there.
    unsigned long getWindow() const { return window; }

private:
    struct Atoms
    {
        unsigned long selection = 0, opcode = 0, trayVisual = 0, manager = 0, xembedInfo = 0,
                      netWmName = 0, netWmPid = 0, utf8String = 0;
    };

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void handlePendingEvents();
    bool handleEvent(_XEvent& event); // true when the docking may have changed
    void reportDockingIfChanged();
    void queryAgainIfEventsQueued();

    void lookForHost();
    void offerWindowToHost();
    void offerAgainAfterLoss();
    void createWindow(void* visual, int depth);
    void describeWindow();
    void destroyWindow();
    // Frees what belonged to a window that is already gone.
    void forgetDestroyedWindow();
    void followParentBackground();
    void paint();

    const juce::Image picture;
    const juce::String title;
    const Timing timing;

    _XDisplay* display = nullptr;
    int screen = 0;
    unsigned long root = 0;
    Atoms atoms;

    unsigned long manager = 0;  // the host's selection owner
    unsigned long window = 0;   // the icon window offered to that host
    unsigned long colormap = 0;
    void* gc = nullptr;
    int depth = 0;
    bool withAlpha = false;
    bool embedded = false;
    unsigned long embedder = 0; // the host's window the icon's window was reparented into
    int width = 0;
    int height = 0;

    juce::uint32 lastOfferTime = 0;
    int retryPause = 0; // none: the next loss is answered at once
    bool retryPauseLogged = false;

    bool reportedDocked = false;
    bool handlingEvents = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(XEmbedTrayIcon)
};
