#include "ReadOnlyTextFormValue.h"

ReadOnlyTextFormValue::ReadOnlyTextFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : TextFormValue(labelText, descriptionText)
{
    editorFollowsEnablement = false;
    editor.setEnabled(false);
}
