#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The search box: a single-line editor that shows a grey hint while it is empty and the user is
// not typing in it.
class KelTextEditor : public juce::TextEditor
{
public:
    KelTextEditor();
    ~KelTextEditor() override = default;

    void paint(juce::Graphics& g) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

    // Whether the hint is drawn now.
    bool isShowingPlaceholder() const;

    juce::String placeholderText;

private:
    bool hasFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelTextEditor)
};
