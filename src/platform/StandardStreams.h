#pragma once

// Descriptors 0 to 2 are what programs this one starts get as their standard streams, and the
// only ones they get. When the program itself was started with one of them closed, the first file
// or socket it opens (the database, the listener) would take that number and be handed on to
// every program started later. Called first thing in main, before anything is opened.
class StandardStreams
{
public:
    // Opens /dev/null in place of each of descriptors 0 to 2 that is not open; false when one of
    // them could not be filled.
    static bool ensureOpen();

    StandardStreams() = delete;
};
