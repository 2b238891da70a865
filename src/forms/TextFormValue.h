#pragma once

#include "BaseFormValue.h"

// A one-line text field: label row, editor row, and a description row when there is one. The
// editor posts its reports (text changed, Return, Escape) to itself, so they reach the listeners
// from the message loop after the edit or the setter has returned, and are dropped when the
// field is destroyed first.
class TextFormValue : public BaseFormValue, private juce::TextEditor::Listener
{
public:
    TextFormValue(const juce::String& labelText, const juce::String& descriptionText);
    ~TextFormValue() override;

    juce::String getStringValue() override;
    // Reports a change later, unless the text is the one already shown.
    void setStringValue(const juce::String& value) override;

    // For texts that come from outside, such as links: control and bidirectional characters are
    // shown as escapes ("\x1b") instead of boxes or reordered text, also when typed or pasted.
    // Only the shown text changes; the value keeps the characters.
    void showHidingCharactersEscaped();
    void grabKeyboardFocus() override;
    void enableField(bool enabled) override;
    int getRequiredHeight() override;
    void resized() override;

    // Reachable so that a dialog can follow its focus.
    juce::TextEditor editor;

protected:
    static constexpr int labelRowHeight = 20;
    static constexpr int editorRowHeight = 25;
    static constexpr int descriptionRowHeight = 20;

    // Lays out the label, an editor of editorHeight and the description from the top, each row
    // clipped to what remains; returns the area under the rows.
    juce::Rectangle<int> layOutRows(int editorHeight);
    int descriptionHeight() const;

    // Read-only fields keep their editor disabled whatever enableField says.
    bool editorFollowsEnablement = true;

private:
    void escapeShownText();
    // Names and links in other scripts: the editor switches to a font that has their characters.
    void fitFontToText();

    bool hidingCharactersEscaped = false;

    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextFormValue)
};
