#pragma once

#include <juce_core/juce_core.h>

// The SHA-256 of a file's bytes as 64 lowercase hex digits, or an empty text when the file cannot
// be read. Reads the file in large blocks, so hashing a 1 GiB result takes a few seconds at most.
class FileDigest
{
public:
    static juce::String sha256(const juce::File& file);
};
