#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FileOpener;

// One browser's panel of the extension help: the browser's logo above a button captioned with
// its name; the button opens the extension's store page in the user's web browser.
class BrowserInfo : public juce::Component, private juce::Button::Listener
{
public:
    explicit BrowserInfo(FileOpener& opener);
    ~BrowserInfo() override;

    // Shows the browser: its logo from SVG data (a logo that cannot be read leaves the panel
    // without one), the caption and the address its button opens.
    void setBrowser(const juce::String& caption, const void* svgData, size_t svgSize, const juce::String& address);

    void resized() override;

    juce::TextButton button;
    std::unique_ptr<juce::Drawable> logo;
    juce::String storeUrl;

    static constexpr int logoAreaHeight = 150;
    static constexpr int sideMargin = 20;
    static constexpr int bottomMargin = 10;
    static constexpr int buttonHeight = 35;

private:
    void buttonClicked(juce::Button*) override;

    FileOpener& opener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrowserInfo)
};
