#include "TextFormValue.h"

TextFormValue::TextFormValue(const juce::String& labelText, const juce::String& descriptionText)
    : BaseFormValue(labelText, descriptionText)
{
    addAndMakeVisible(editor);
    editor.addListener(this);
}

TextFormValue::~TextFormValue()
{
    editor.removeListener(this);
}

juce::String TextFormValue::getStringValue()
{
    return editor.getText();
}

void TextFormValue::setStringValue(const juce::String& value)
{
    // A typed line break in a one-line editor becomes a blank; text set from code does too.
    const auto text = editor.isMultiLine() ? value : value.replaceCharacters("\r\n", "  ");
    if (text != editor.getText())
        editor.setText(text, true);
}

void TextFormValue::grabKeyboardFocus()
{
    editor.grabKeyboardFocus();
}

void TextFormValue::enableField(bool enabled)
{
    BaseFormValue::enableField(enabled);
    if (editorFollowsEnablement)
        editor.setEnabled(enabled);
}

int TextFormValue::getRequiredHeight()
{
    return labelRowHeight + editorRowHeight + descriptionHeight();
}

int TextFormValue::descriptionHeight() const
{
    return description.text.isNotEmpty() ? descriptionRowHeight : 0;
}

void TextFormValue::resized()
{
    layOutRows(editorRowHeight);
}

juce::Rectangle<int> TextFormValue::layOutRows(int editorHeight)
{
    auto area = getLocalBounds();
    label.setBounds(area.removeFromTop(labelRowHeight));
    editor.setBounds(area.removeFromTop(editorHeight));
    description.setBounds(area.removeFromTop(descriptionHeight()));
    return area;
}

void TextFormValue::textEditorTextChanged(juce::TextEditor&)
{
    reportValueChanged();
}

void TextFormValue::textEditorReturnKeyPressed(juce::TextEditor&)
{
    const int id = fieldId;
    report([id](FormValueListener& listener) { listener.onEnterKeyPressed(id); });
}

void TextFormValue::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    const int id = fieldId;
    report([id](FormValueListener& listener) { listener.onEscapeKeyPressed(id); });
}
