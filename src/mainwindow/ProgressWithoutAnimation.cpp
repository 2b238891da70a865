#include "ProgressWithoutAnimation.h"

ProgressWithoutAnimation::ProgressWithoutAnimation(double& valueToShow)
    : juce::ProgressBar(valueToShow), value(&valueToShow)
{
}

void ProgressWithoutAnimation::paint(juce::Graphics& g)
{
    getLookAndFeel().drawProgressBar(g, *this, getWidth(), getHeight(), *value, {});
}
