#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A progress bar that always draws the present value as it is: no easing towards it and no
// percentage text (the row shows the percentage itself).
class ProgressWithoutAnimation : public juce::ProgressBar
{
public:
    explicit ProgressWithoutAnimation(double& valueToShow);

    void paint(juce::Graphics& g) override;

private:
    double* value;
};
