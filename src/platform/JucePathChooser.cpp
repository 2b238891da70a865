#include "JucePathChooser.h"

#include "WindowCentring.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// JUCE's own chooser window, as juce::FileChooser builds it, but opened over the window the user
// is working in: left to itself it opens at the screen's centre, or in a corner where the window
// manager puts it.
std::optional<juce::File> runChooser(const juce::String& title, const juce::File& start, int flags)
{
    const bool selectsFiles = (flags & juce::FileBrowserComponent::canSelectFiles) != 0;
    const bool selectsFolders = (flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
    const bool warnIfExists = (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0;

    juce::WildcardFileFilter filter(selectsFiles ? "*" : "", selectsFolders ? "*" : "", {});
    juce::FileBrowserComponent browser(flags, start, &filter, nullptr);
    juce::FileChooserDialogBox box(title, {}, browser, warnIfExists,
                                   browser.findColour(juce::AlertWindow::backgroundColourId));
    box.centreWithDefaultSize(WindowCentring::findWindowToOpenOver(&box));

    // The keyboard focus goes back where it was, as the user left it.
    juce::Component::SafePointer<juce::Component> focused(juce::Component::getCurrentlyFocusedComponent());
    const bool confirmed = box.runModalLoop() != 0;
    box.setVisible(false);
    if (focused != nullptr)
        focused->grabKeyboardFocus();

    if (! confirmed || browser.getNumSelectedFiles() == 0 || browser.getSelectedFile(0) == juce::File())
        return std::nullopt;
    return browser.getSelectedFile(0);
}
}

std::optional<juce::File> JucePathChooser::chooseFolder(const juce::String& title, const juce::File& start)
{
    return runChooser(title, start,
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
}

std::optional<juce::File> JucePathChooser::chooseFileToSave(const juce::String& title, const juce::File& start,
                                                            bool warnIfExists)
{
    return runChooser(title, start,
                      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | (warnIfExists ? juce::FileBrowserComponent::warnAboutOverwriting : 0));
}

PathChooser& PathChooser::system()
{
    static JucePathChooser chooser;
    return chooser;
}
