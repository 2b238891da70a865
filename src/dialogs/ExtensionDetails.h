#pragma once

#include "BrowserInfo.h"
#include "DialogComponent.h"
#include "FileOpener.h"

// The help that points the user to the browser extension: one panel for each of Chrome, Firefox
// and Opera, each opening the extension's store page.
class ExtensionDetails : public DialogComponent
{
public:
    explicit ExtensionDetails(FileOpener& opener = FileOpener::system());
    ~ExtensionDetails() override;

    void resized() override;
    juce::String getWindowTitle() override;
    bool isResizable() override;

    // The store pages, set when the program is built.
    static juce::String chromeStoreUrl();
    static juce::String firefoxStoreUrl();
    static juce::String operaStoreUrl();

    BrowserInfo chromePanel;
    BrowserInfo firefoxPanel;
    BrowserInfo operaPanel;

    static constexpr int dialogWidth = 550;
    static constexpr int dialogHeight = 235;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExtensionDetails)
};
