#pragma once

#include <juce_core/juce_core.h>

// Times the two download views over a real Manager holding many downloads: the light read, the
// shown and the hidden view's tick, the selection summary, a full repaint, and the tick after a
// filter change that leaves half of a full selection scattered. Prints medians in milliseconds.
class ViewsRun
{
public:
    struct Options
    {
        juce::File home;
        int count = 10000;
        int rounds = 21;
        int width = 1600;
        int height = 1000;
        juce::File pictureFolder; // when set, the timed repaints are also written there as PNG
    };

    static int run(const Options& options);
};
