#include "TopLevelWindowDragger.h"

namespace
{
constexpr int keepOnScreenTop = 65536;
constexpr int keepOnScreenLeft = 16;
constexpr int keepOnScreenBottom = 24;
constexpr int keepOnScreenRight = 16;
}

TopLevelWindowDragger::TopLevelWindowDragger()
{
    constrainer.setMinimumOnscreenAmounts(keepOnScreenTop, keepOnScreenLeft, keepOnScreenBottom, keepOnScreenRight);
}

juce::Component* TopLevelWindowDragger::findTopLevelComponent(juce::Component& handle)
{
    juce::Component* top = handle.getParentComponent();
    while (top != nullptr && top->getParentComponent() != nullptr)
        top = top->getParentComponent();
    return top;
}

void TopLevelWindowDragger::startDrag(juce::Component& handle, const juce::MouseEvent& event)
{
    if (auto* top = findTopLevelComponent(handle))
        dragger.startDraggingComponent(top, event.getEventRelativeTo(top));
}

void TopLevelWindowDragger::drag(juce::Component& handle, const juce::MouseEvent& event)
{
    if (auto* top = findTopLevelComponent(handle))
        dragger.dragComponent(top, event.getEventRelativeTo(top), &constrainer);
}
