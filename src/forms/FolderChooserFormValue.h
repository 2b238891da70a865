#pragma once

#include "FileChooserFormValue.h"

// A text field for a folder, stored relative to the home folder when it lies below it
// ("Downloads/"). The "..." button accepts only an existing folder.
class FolderChooserFormValue : public FileChooserFormValue
{
public:
    FolderChooserFormValue(const juce::String& labelText, const juce::String& descriptionText);

protected:
    void browse() override;
};
