#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KELWindow;
class TrayHost;
class TrayIcon;

// The program's tray icon: a press brings the window forward and, a moment later, opens the tray
// menu, one at a time. Owned by the main window. The picture sits in the desktop's system tray
// through a tray icon of the platform layer, which docks whenever a host is there and reports
// presses on it; the window asks it whether it is docked before it hides itself.
class KelTaskbarComponent : private juce::Timer
{
public:
    static constexpr int menuDelayMilliseconds = 50;

    KelTaskbarComponent(KELWindow& owner, std::function<void()> quit, TrayHost& host);
    ~KelTaskbarComponent() override;

    // A press on the icon, with any button.
    void press();

    // The icon picture: our own 32 x 32 PNG.
    static juce::Image loadIconImage();

    // Docked in a host and shown there: only then does a hidden window stay reachable.
    bool isDocked();
    bool waitUntilDocked(int timeoutMilliseconds);
    std::function<void()> onDockingChanged;

private:
    void timerCallback() override;
    void menuClosed(int result);
    void focusMenuUnlessTheWindowHasTheFocus();

    KELWindow& owner;
    const std::function<void()> quit;
    std::unique_ptr<TrayIcon> trayIcon;
    // The menu's window while it is open; cleared by the framework when it goes.
    juce::Component::SafePointer<juce::Component> openMenu;
    // A menu still open when the icon goes must not hand its result to it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelTaskbarComponent)
};
