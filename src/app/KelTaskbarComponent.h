#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class KELWindow;

// The program's tray icon: a press brings the window forward and, a moment later, opens the tray
// menu. Owned by the main window, which creates it only where a tray host exists.
class KelTaskbarComponent : public juce::SystemTrayIconComponent, private juce::Timer
{
public:
    static constexpr int menuDelayMilliseconds = 50;

    KelTaskbarComponent(KELWindow& owner, std::function<void()> quit);
    ~KelTaskbarComponent() override;

    void mouseDown(const juce::MouseEvent& event) override;

    // Receives the menu's result; not called when the icon was deleted before the menu closed.
    static void menuInvocationCallback(int result, KelTaskbarComponent* icon);

    // The icon picture: our own 32 x 32 PNG.
    static juce::Image loadIconImage();

private:
    void timerCallback() override;

    KELWindow& owner;
    const std::function<void()> quit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelTaskbarComponent)
};
