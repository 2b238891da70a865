// kel_bench_views: times the download views over many downloads in a fresh HOME.
//
//   kel_bench_views --home DIR [--count N] [--rounds N] [--png DIR]
//
// Prints its figures as key=value lines (see bench/README.md).
#include "BenchOptions.h"
#include "ViewsRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

int main(int argc, char** argv)
{
    juce::StringArray arguments { "views" };
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    const BenchOptions options(arguments, { "home", "count", "rounds", "png" });
    if (! options.isValid() || ! options.has("home"))
    {
        std::fprintf(stderr, "kel_bench_views --home DIR [--count N] [--rounds N] [--png DIR]: %s\n",
                     options.getError().toRawUTF8());
        return 2;
    }

    ViewsRun::Options run;
    run.home = juce::File(options.getText("home"));
    run.count = (int) options.getNumber("count", 10000);
    run.rounds = juce::jmax(1, (int) options.getNumber("rounds", 21));

    if (options.has("png"))
        run.pictureFolder = juce::File(options.getText("png"));

    const juce::ScopedJuceInitialiser_GUI juce;
    return ViewsRun::run(run);
}
