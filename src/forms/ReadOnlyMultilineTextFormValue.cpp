#include "ReadOnlyMultilineTextFormValue.h"

ReadOnlyMultilineTextFormValue::ReadOnlyMultilineTextFormValue(const juce::String& labelText,
                                                               const juce::String& descriptionText)
    : MultiLineTextFormValue(labelText, descriptionText, 2, true, false)
{
    editorFollowsEnablement = false;
    editor.setEnabled(false);
}
