#include "FileChooserFormValue.h"

#include "ErrorNotice.h"
#include "Filenames.h"
#include "Languages.h"
#include "PathChooser.h"

namespace
{
constexpr int browseButtonWidth = 30;
constexpr int browseButtonGap = 5;
constexpr bool warnBeforeOverwriting = true;

bool canBeSavedTo(const juce::File& file)
{
    return ! file.isDirectory() && file.getParentDirectory().isDirectory();
}
}

FileChooserFormValue::FileChooserFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : TextFormValue(labelText, descriptionText), pathChooser(&PathChooser::system())
{
    addAndMakeVisible(browseButton);
    browseButton.addListener(this);
}

FileChooserFormValue::~FileChooserFormValue()
{
    browseButton.removeListener(this);
}

void FileChooserFormValue::setPathChooser(PathChooser& chooser)
{
    pathChooser = &chooser;
}

void FileChooserFormValue::enableField(bool enabled)
{
    TextFormValue::enableField(enabled);
    browseButton.setEnabled(enabled);
}

void FileChooserFormValue::resized()
{
    TextFormValue::resized();
    auto row = editor.getBounds();
    browseButton.setBounds(row.removeFromRight(juce::jmin(row.getWidth(), browseButtonWidth)));
    row.removeFromRight(juce::jmin(browseButtonGap, row.getWidth()));
    editor.setBounds(row);
}

juce::File FileChooserFormValue::getStartLocation()
{
    // The stored form may be home-relative ("Downloads/x"), which is no path on its own.
    return Filenames::getAbsolutePath(getStringValue());
}

void FileChooserFormValue::buttonClicked(juce::Button*)
{
    if (choosing || ! browseButton.isEnabled())
        return;

    // The chooser's modal loop delivers other messages: the dialog, and this field with it, may
    // be deleted before it returns.
    juce::Component::SafePointer<FileChooserFormValue> self(this);
    choosing = true;
    browse();
    if (self != nullptr)
        choosing = false;
}

void FileChooserFormValue::browse()
{
    juce::Component::SafePointer<FileChooserFormValue> self(this);
    const auto answer = pathChooser->chooseFileToSave("Choose a file to save...", getStartLocation(),
                                                      warnBeforeOverwriting);
    if (self == nullptr || ! answer.has_value())
        return;

    if (! canBeSavedTo(*answer))
    {
        ErrorNotice::show(Languages::getInstance()->_get("Download_DestInvalid"));
        return;
    }
    setStringValue(answer->getFullPathName());
}
