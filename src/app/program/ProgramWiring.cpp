#include "ProgramWiring.h"

namespace
{
// Stands in for the main component until it is built: the window's size, in its colour.
class PlaceholderContent : public juce::Component
{
public:
    PlaceholderContent() { setSize(400, 600); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    }
};
}

AppWiring makeProgramWiring()
{
    AppWiring wiring;
    wiring.createContent = [](juce::DocumentWindow&) { return std::make_unique<PlaceholderContent>(); };
    wiring.deleteViewSingletons = [] {};
    return wiring;
}
