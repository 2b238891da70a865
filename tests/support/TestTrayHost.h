#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A system tray on the current X display for tests, strict the way the hosts Debian ships are: it
// owns _NET_SYSTEM_TRAY_S<screen> and announces itself to the root window, refuses a 32-bit icon
// window unless it announced such a visual in _NET_SYSTEM_TRAY_VISUAL, reparents an icon into a
// window of its own at the size it chooses, maps it only as the icon's _XEMBED_INFO asks, and tells
// it with XEMBED_EMBEDDED_NOTIFY. Deleting it is a host that quits: its connection closes, so icons
// in its save-set fall back to the root window. Works on a connection of its own, on its own
// thread.
class TestTrayHost
{
public:
    // How the host tells an icon it was embedded.
    enum class Notice
    {
        standard,  // XEMBED_EMBEDDED_NOTIFY with the embedder in the fourth field
        likeI3bar, // the message's atom in place of its number, the embedder in the third field
        none       // nothing at all, as jwm does
    };

    struct Options
    {
        bool announceArgbVisual = false; // as tint2 does under a compositor
        int iconSize = 24;
        Notice notice = Notice::standard;
    };

    TestTrayHost() : TestTrayHost(Options()) {}
    explicit TestTrayHost(Options options);
    ~TestTrayHost();

    // Whether any host (this one, another, a real one) owns the tray selection of the display.
    static bool anyHostRuns();

    // False when there is no display or the selection already had an owner.
    bool isRunning() const { return running; }
    int getNumDocked() const { return docked.load(); }
    int getNumRefused() const { return refused.load(); }
    int getNumDockRequests() const { return requests.load(); }
    std::vector<unsigned long> getDockedIcons() const;
    // Destroys the windows of the icons docked now while the host stays, as a host does when it
    // rebuilds its tray; done on the host's thread.
    void destroyDockedIcons() { destroyRequested = true; }
    // While set, every icon is destroyed as soon as it was docked, as a broken host does.
    void setDestroyingEveryIcon(bool destroying) { destroyingEveryIcon = destroying; }

    TestTrayHost(const TestTrayHost&) = delete;
    TestTrayHost& operator=(const TestTrayHost&) = delete;

private:
    void serve();
    void dock(unsigned long icon);
    void followEmbeddingInfo(unsigned long icon);
    void destroyIcons();

    const Options options;
    void* display = nullptr;
    unsigned long hostWindow = 0;
    unsigned long argbVisualId = 0;
    bool running = false;
    std::atomic<bool> stopping { false };
    std::atomic<bool> destroyRequested { false };
    std::atomic<bool> destroyingEveryIcon { false };
    std::atomic<int> requests { 0 };
    std::atomic<int> docked { 0 };
    std::atomic<int> refused { 0 };
    mutable std::mutex iconsLock;
    std::vector<unsigned long> icons;
    std::thread thread;
};
