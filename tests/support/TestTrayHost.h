#pragma once

#include <atomic>
#include <thread>

// A minimal system tray on the current X display, for tests: owns the selection
// _NET_SYSTEM_TRAY_S<screen> while it exists and docks each icon that asks by reparenting it into
// a small window of its own. Works on a display connection of its own, on its own thread.
class TestTrayHost
{
public:
    TestTrayHost();
    ~TestTrayHost();

    // False when there is no display or the selection already had an owner.
    bool isRunning() const { return running; }
    int getNumDocked() const { return docked.load(); }

    TestTrayHost(const TestTrayHost&) = delete;
    TestTrayHost& operator=(const TestTrayHost&) = delete;

private:
    void serve();

    void* display = nullptr;
    unsigned long hostWindow = 0;
    bool running = false;
    std::atomic<bool> stopping { false };
    std::atomic<int> docked { 0 };
    std::thread thread;
};
