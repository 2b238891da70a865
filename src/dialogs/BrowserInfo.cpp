#include "BrowserInfo.h"

#include "FileOpener.h"

BrowserInfo::BrowserInfo(FileOpener& fileOpener) : opener(fileOpener)
{
    addAndMakeVisible(button);
    button.addListener(this);
}

BrowserInfo::~BrowserInfo()
{
    button.removeListener(this);
}

void BrowserInfo::setBrowser(const juce::String& caption, const void* svgData, size_t svgSize, const juce::String& address)
{
    logo.reset();
    if (svgData != nullptr && svgSize > 0)
        logo = juce::Drawable::createFromImageData(svgData, svgSize);
    if (logo != nullptr)
        addAndMakeVisible(*logo);

    button.setButtonText(caption);
    storeUrl = address;
    resized();
}

void BrowserInfo::resized()
{
    const auto width = getWidth();
    const auto height = juce::jmax(0, getHeight());
    const auto buttonWidth = juce::jmax(width - 2 * sideMargin, 0);

    auto logoHeight = 0;
    auto rest = height;
    if (logo != nullptr)
    {
        logoHeight = juce::jmin(height, logoAreaHeight);
        const juce::Rectangle<int> logoArea(25, 5, juce::jmax(buttonWidth - 10, 0), juce::jmax(logoHeight - 10, 0));
        logo->setTransformToFit(logoArea.toFloat(), juce::RectanglePlacement::centred);
        rest = height - logoHeight;
    }

    rest -= juce::jmin(rest, bottomMargin);
    const auto shownButtonHeight = juce::jmin(rest, buttonHeight);
    button.setBounds(sideMargin, logoHeight + rest - shownButtonHeight, buttonWidth, shownButtonHeight);
}

void BrowserInfo::buttonClicked(juce::Button*)
{
    if (storeUrl.isEmpty())
        return;
    if (!opener.openWebAddress(storeUrl))
        juce::Logger::writeToLog("Could not open " + storeUrl + " in the web browser");
}
