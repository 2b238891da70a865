#pragma once

#include "SettleTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KelTaskbarComponent;
class ProcessType;
class QuitShortcut;
class TrayHost;

// The program's main window: its own dark title bar with close and minimise on the left, a
// 5-pixel resizable border, the content the program wires in, and the tray icon. Closing hides it
// (the program lives on behind its tray icon) while the icon is docked and shown; otherwise it
// minimises instead, so the program always stays reachable. Its position and size survive
// restarts in "window_state".
class KELWindow : public juce::DocumentWindow
{
public:
    // Builds the window's content; called once, during construction, with the window itself.
    using ContentFactory = std::function<std::unique_ptr<juce::Component>(juce::DocumentWindow&)>;

    struct Environment
    {
        ProcessType* processType = nullptr; // none: the desktop's own
        TrayHost* trayHost = nullptr;       // none: the desktop's own
        // What the tray menu's Exit and Ctrl+Q do; none: asks the running application to quit.
        std::function<void()> quit;
    };

    static constexpr juce::uint32 backgroundColour = 0xff202020;
    static constexpr int titleBarHeight = 25;
    static constexpr int borderThickness = 5;
    // How long a hidden start waits for a tray host to dock the icon before it minimises instead.
    static constexpr int dockingWaitAtStartMilliseconds = 2000;

    KELWindow(const juce::String& name, const ContentFactory& createContent);
    KELWindow(const juce::String& name, const ContentFactory& createContent, Environment environment);
    ~KELWindow() override;

    // Makes the window visible and brings it to the user (second launch, tray menu, a click on a
    // notification).
    void showAndActivate();

    // Ctrl+Q quits, as the application menu's Quit does where there is one, from this window and
    // from every other window of the program; a key no component inside took reaches the window.
    bool keyPressed(const juce::KeyPress& key) override;

    void visibilityChanged() override;
    void resized() override;
    void moved() override;
    juce::BorderSize<int> getBorderThickness() override;
    void closeButtonPressed() override;

    KelTaskbarComponent* getTaskbarComponent() const { return taskbarComponent.get(); }
    bool isInitialised() const { return initialised; }
    // Writes window_state once a move or resize has come to rest (tests fire it with flush).
    SettleTimer& getGeometrySettle() { return geometrySettle; }

private:
    void applyStartupVisibility();
    void geometryChanged();
    void startMinimised();
    bool canHide();
    void trayDockingChanged();
    void updateCloseButtonTooltip();
    void storeGeometry();

    SettleTimer geometrySettle;
    juce::String settledGeometry;
    ProcessType& processType;
    const std::function<void()> quit;

    std::unique_ptr<QuitShortcut> quitShortcut;
    std::unique_ptr<KelTaskbarComponent> taskbarComponent;
    bool lastVisible = true;
    bool initialised = false;
    bool geometryErrorShown = false;
    bool startingMinimised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KELWindow)
};
