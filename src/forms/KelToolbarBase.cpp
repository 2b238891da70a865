#include "KelToolbarBase.h"

const juce::Colour KelToolbarBase::iconColour { 0xe1ffffff };

namespace
{
const juce::Colour background { 0xff202020 };
const juce::Colour artworkColour { 0xff000000 };
}

KelToolbarBase::KelToolbarBase() = default;

KelToolbarBase::~KelToolbarBase() = default;

void KelToolbarBase::addLeftButton(int commandId, const char* svgData, int svgSize, const juce::String& tooltip)
{
    auto* button = createButton(svgData, svgSize, commandId, tooltip);
    buttons[commandId] = button;
    leftButtons.add(button);
}

void KelToolbarBase::addRightButton(int commandId, const char* svgData, int svgSize, const juce::String& tooltip)
{
    auto* button = createButton(svgData, svgSize, commandId, tooltip);
    buttons[commandId] = button;
    rightButtons.add(button);
}

KelToolbarButton* KelToolbarBase::createButton(const char* svgData, int svgSize, int commandId,
                                               const juce::String& tooltip)
{
    auto button = std::make_unique<KelToolbarButton>(commandId);
    if (auto icon = juce::Drawable::createFromImageData(svgData, static_cast<size_t>(juce::jmax(0, svgSize))))
    {
        icon->replaceColour(artworkColour, iconColour);
        button->setImages(icon.get());
    }
    addAndMakeVisible(button.get());
    button->addListener(this);
    button->setTooltip(tooltip);
    return button.release();
}

void KelToolbarBase::buttonClicked(juce::Button* button)
{
    auto* toolbarButton = dynamic_cast<KelToolbarButton*>(button);
    if (toolbarButton == nullptr)
        return;
    const int commandId = toolbarButton->commandId;
    for (auto* listener : juce::Array<KelToolbarListener*>(listeners))
        listener->toolbarItemClicked(commandId);
}

void KelToolbarBase::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

void KelToolbarBase::resized()
{
    int x = juce::jmin(xMargin, getWidth());
    int free = getWidth() - x;
    free -= juce::jmin(xMargin, free);
    const int y = juce::jmin(yMargin, getHeight());

    for (auto* button : leftButtons)
    {
        const int width = juce::jmin(buttonSize, free);
        button->setBounds(x, y, width, buttonSize);
        free -= width;
        const int nextGap = juce::jmin(gap, free);
        x += width + nextGap;
        free -= nextGap;
    }
    for (auto* button : rightButtons)
    {
        const int width = juce::jmin(buttonSize, free);
        button->setBounds(x + free - width, y, width, buttonSize);
        free -= width + juce::jmin(gap, free - width);
    }
}

void KelToolbarBase::mouseDown(const juce::MouseEvent& event)
{
    windowDragger.startDrag(*this, event);
}

void KelToolbarBase::mouseDrag(const juce::MouseEvent& event)
{
    windowDragger.drag(*this, event);
}
