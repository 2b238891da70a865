#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KELWindow;
class TrayHost;
class TrayIcon;

// The program's tray icon: a press brings the window forward and, a moment later, opens the tray
// menu, one at a time. Owned by the main window. The picture sits in the desktop's system tray through a tray icon
// of the platform layer, which docks whenever a host is there; the window asks it whether it is
// docked before it hides itself.
class KelTaskbarComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int menuDelayMilliseconds = 50;

    KelTaskbarComponent(KELWindow& owner, std::function<void()> quit, TrayHost& host);
    ~KelTaskbarComponent() override;

    void mouseDown(const juce::MouseEvent& event) override;

    // Receives the menu's result; not called when the icon was deleted before the menu closed.
    static void menuInvocationCallback(int result, KelTaskbarComponent* icon);

    // The icon picture: our own 32 x 32 PNG.
    static juce::Image loadIconImage();

    // Docked in a host and shown there: only then does a hidden window stay reachable.
    bool isDocked();
    bool waitUntilDocked(int timeoutMilliseconds);
    std::function<void()> onDockingChanged;

private:
    void timerCallback() override;
    void pressed(int button, juce::Point<int> screenPosition);
    void focusMenuUnlessTheWindowHasTheFocus();

    KELWindow& owner;
    const std::function<void()> quit;
    std::unique_ptr<TrayIcon> trayIcon;
    // The menu's window while it is open; cleared by the framework when it goes.
    juce::Component::SafePointer<juce::Component> openMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelTaskbarComponent)
};
