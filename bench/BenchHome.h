#pragma once

#include <juce_core/juce_core.h>

// Points this process at a private HOME (given by bench/run, inside its temporary folder) and
// opens kel's database there the way start-up does: Db::init, then the database key from the
// key store in that HOME. The user's own files are never touched.
class BenchHome
{
public:
    // False (with the reason in error) when the database or the key cannot be set up.
    static bool open(const juce::File& home, juce::String& error);

    // Closes the database again; call after the Manager is gone.
    static void close();
};
