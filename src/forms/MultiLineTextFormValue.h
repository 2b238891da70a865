#pragma once

#include "TextFormValue.h"

// A text field of several lines. Without a description it asks for lines x 20 + 20 px, so at
// that height its editor gets lines x 20 px; with one it asks for every row in full.
class MultiLineTextFormValue : public TextFormValue
{
public:
    // returnStartsNewLine false: Return is reported as in a one-line field.
    MultiLineTextFormValue(const juce::String& labelText, const juce::String& descriptionText, int lines,
                           bool wordWrap, bool returnStartsNewLine);

    int getRequiredHeight() override;
    void resized() override;

    const int lines;

private:
    int editorHeight() const;
};
