#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps a window that has just been shown where its opener placed it. A window manager takes a new
// window on in steps: it puts the window into a frame of its own made at the screen's top-left
// corner, and moves the frame to the window's place a moment later. When the framework reads the
// window's place between those steps (on a loaded machine it often does), it believes the corner,
// and at the window's first paint it sends that belief back as a request, so the window manager
// moves the window into the corner. Every move before the user has touched the window is
// therefore undone, until the patience runs out; a window manager that insists on a place of its
// own gets it after a few tries.
class OpeningPlace : private juce::ComponentListener, private juce::MouseListener, private juce::Timer
{
public:
    // The place is the window's top-left corner now.
    explicit OpeningPlace(juce::Component& window);
    ~OpeningPlace() override;

    bool isKeeping() const { return window != nullptr; }

    static constexpr int patienceMilliseconds = 5000;
    static constexpr int maximumReturns = 5;

private:
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component& component) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void timerCallback() override;
    void stopKeeping();

    juce::Component::SafePointer<juce::Component> window;
    juce::Point<int> place;
    int returns = 0;

    JUCE_DECLARE_NON_COPYABLE(OpeningPlace)
};
