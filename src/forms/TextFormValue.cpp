#include "TextFormValue.h"

#include "ControlCharacters.h"
#include "FontFallback.h"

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
    return hidingCharactersEscaped ? ControlCharacters::unescape(editor.getText()) : editor.getText();
}

void TextFormValue::setStringValue(const juce::String& value)
{
    // A typed line break in a one-line editor becomes a blank; text set from code does too.
    auto text = editor.isMultiLine() ? value : value.replaceCharacters("\r\n", "  ");
    if (hidingCharactersEscaped)
        text = ControlCharacters::escape(text, editor.isMultiLine());
    if (text != editor.getText())
        editor.setText(text, true);
    fitFontToText();
}

void TextFormValue::fitFontToText()
{
    auto uiFont = editor.getFont();
    uiFont.setTypefaceName(juce::Font::getDefaultSansSerifFontName());
    const auto font = FontFallback::fontFor(uiFont, editor.getText());
    if (font.getTypefaceName() != editor.getFont().getTypefaceName())
        editor.applyFontToAllText(font);
}

void TextFormValue::showHidingCharactersEscaped()
{
    hidingCharactersEscaped = true;
    escapeShownText();
}

void TextFormValue::escapeShownText()
{
    const auto shown = editor.getText();
    const bool keepLineFeeds = editor.isMultiLine();
    const auto escaped = ControlCharacters::escape(shown, keepLineFeeds);
    if (escaped == shown)
        return;

    // The caret stays behind the same character, which now may be further on.
    const int caret = ControlCharacters::escape(shown.substring(0, editor.getCaretPosition()), keepLineFeeds).length();
    editor.setText(escaped, false);
    editor.setCaretPosition(caret);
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
    if (hidingCharactersEscaped)
        escapeShownText();
    fitFontToText();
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
