#include "FolderChooserFormValue.h"

#include "ErrorNotice.h"
#include "Filenames.h"
#include "Languages.h"
#include "PathChooser.h"

FolderChooserFormValue::FolderChooserFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : FileChooserFormValue(labelText, descriptionText)
{
}

void FolderChooserFormValue::browse()
{
    juce::Component::SafePointer<FolderChooserFormValue> self(this);
    const auto answer = getPathChooser().chooseFolder("Choose a folder to save...", getStartLocation());
    if (self == nullptr || ! answer.has_value())
        return;

    // The chooser accepts a typed name: it may name a file, or nothing at all.
    if (! answer->isDirectory())
    {
        ErrorNotice::show(Languages::getInstance()->_get("EditCategory_InvalidLocation"));
        return;
    }
    setStringValue(Filenames::getRelativeHomePath(answer->getFullPathName()));
}
