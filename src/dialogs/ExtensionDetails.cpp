#include "ExtensionDetails.h"

#include "BinaryData.h"
#include "Languages.h"

#if !defined(KEL_EXTENSION_CHROME_URL) || !defined(KEL_EXTENSION_FIREFOX_URL) || !defined(KEL_EXTENSION_OPERA_URL)
#error "The build defines the browser extension's store pages (KEL_EXTENSION_*_URL)"
#endif

ExtensionDetails::ExtensionDetails(FileOpener& opener)
    : chromePanel(opener), firefoxPanel(opener), operaPanel(opener)
{
    setSize(dialogWidth, dialogHeight);
    addAndMakeVisible(chromePanel);
    addAndMakeVisible(firefoxPanel);
    addAndMakeVisible(operaPanel);

    // Browser names are names, not words to translate.
    chromePanel.setBrowser("Chrome", BinaryData::browser_chrome_svg, BinaryData::browser_chrome_svgSize, chromeStoreUrl());
    firefoxPanel.setBrowser("Firefox", BinaryData::browser_firefox_svg, BinaryData::browser_firefox_svgSize,
                            firefoxStoreUrl());
    operaPanel.setBrowser("Opera", BinaryData::browser_opera_svg, BinaryData::browser_opera_svgSize, operaStoreUrl());
}

ExtensionDetails::~ExtensionDetails() = default;

void ExtensionDetails::resized()
{
    const auto width = getWidth();
    const auto top = juce::jmin(getHeight(), 20);
    const auto column = width / 3;
    const auto panelHeight = getHeight() - top;

    auto x = 0;
    for (auto* panel : { &chromePanel, &firefoxPanel, &operaPanel })
    {
        const auto panelWidth = juce::jmin(column, width - x);
        panel->setBounds(x, top, panelWidth, panelHeight);
        x += panelWidth;
    }
}

juce::String ExtensionDetails::getWindowTitle()
{
    return Languages::getInstance()->_get("Welcome_InstallAddons");
}

bool ExtensionDetails::isResizable()
{
    return false;
}

juce::String ExtensionDetails::chromeStoreUrl()
{
    return KEL_EXTENSION_CHROME_URL;
}

juce::String ExtensionDetails::firefoxStoreUrl()
{
    return KEL_EXTENSION_FIREFOX_URL;
}

juce::String ExtensionDetails::operaStoreUrl()
{
    return KEL_EXTENSION_OPERA_URL;
}
