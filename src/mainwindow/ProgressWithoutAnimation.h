#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A progress bar that always draws the present value as it is: no easing towards it and no
// percentage text (the row shows the percentage itself). Its owner repaints it when the value
// changes, so it runs none of the framework bar's 30 ms polling either.
class ProgressWithoutAnimation : public juce::ProgressBar
{
public:
    explicit ProgressWithoutAnimation(double& valueToShow);

    void paint(juce::Graphics& g) override;
    // The framework bar starts its polling timer here; this one needs none.
    void visibilityChanged() override {}

private:
    double* value;
};
