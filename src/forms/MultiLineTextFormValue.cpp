#include "MultiLineTextFormValue.h"

namespace
{
constexpr int lineHeight = 20;
}

MultiLineTextFormValue::MultiLineTextFormValue(const juce::String& labelText, const juce::String& descriptionText,
                                               int lineCount, bool wordWrap, bool returnStartsNewLine)
    : TextFormValue(labelText, descriptionText), lines(lineCount)
{
    editor.setMultiLine(true, wordWrap);
    editor.setReturnKeyStartsNewLine(returnStartsNewLine);
}

int MultiLineTextFormValue::editorHeight() const
{
    return lines * lineHeight + 20;
}

int MultiLineTextFormValue::getRequiredHeight()
{
    if (description.text.isEmpty())
        return lines * lineHeight + 20;
    return labelRowHeight + editorHeight() + descriptionRowHeight;
}

void MultiLineTextFormValue::resized()
{
    layOutRows(editorHeight());
}
