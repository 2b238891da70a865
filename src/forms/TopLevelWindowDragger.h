#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Moves the window a component sits in when the user drags the component's empty area: the
// handle of windows with a title bar of their own. The window's top edge never leaves the screen,
// and enough of it stays on screen to be grabbed again.
class TopLevelWindowDragger
{
public:
    TopLevelWindowDragger();

    // From mouseDown and mouseDrag of the component that serves as handle.
    void startDrag(juce::Component& handle, const juce::MouseEvent& event);
    void drag(juce::Component& handle, const juce::MouseEvent& event);

    const juce::ComponentBoundsConstrainer& getConstrainer() const { return constrainer; }

private:
    static juce::Component* findTopLevelComponent(juce::Component& handle);

    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
};
