#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A toolbar's icon button: the icon stretched over the whole button, at 40 % when disabled.
class KelToolbarButton : public juce::DrawableButton
{
public:
    explicit KelToolbarButton(int commandId);
    ~KelToolbarButton() override = default;

    const int commandId;
};
