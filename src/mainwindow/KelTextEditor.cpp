#include "KelTextEditor.h"

namespace
{
constexpr int placeholderInset = 10;
}

KelTextEditor::KelTextEditor() : juce::TextEditor({}, 0)
{
}

void KelTextEditor::paint(juce::Graphics& g)
{
    getLookAndFeel().fillTextEditorBackground(g, getWidth(), getHeight(), *this);

    if (! isShowingPlaceholder())
        return;
    g.setFont(getFont());
    g.setColour(findColour(juce::TextEditor::textColourId));
    g.drawFittedText(placeholderText, placeholderInset, 0, juce::jmax(getWidth() - 2 * placeholderInset, 0),
                     juce::jmax(getHeight(), 0), juce::Justification::centredLeft, 1, 1.0f);
}

bool KelTextEditor::isShowingPlaceholder() const
{
    return isEmpty() && ! hasFocus;
}

void KelTextEditor::focusGained(FocusChangeType cause)
{
    juce::TextEditor::focusGained(cause);
    hasFocus = true;
    repaint();
}

void KelTextEditor::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    hasFocus = false;
    repaint();
}
