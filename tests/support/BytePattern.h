#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The content of every file the test HTTP server serves: each byte is derived from its offset
// and the sequence never repeats at a short distance, so a byte written at a wrong place (a range
// shifted, duplicated or skipped) is caught by comparing with the pattern.
class BytePattern
{
public:
    static uint8_t byteAt(int64_t offset);

    // The pattern's bytes [offset, offset + count).
    static std::string bytes(int64_t offset, int64_t count);
    static void fill(char* destination, int64_t offset, size_t count);

    // Whether data is the pattern from offset on; names the first wrong byte otherwise.
    static ::testing::AssertionResult matches(std::string_view data, int64_t offset = 0);

    // Whether the file at path holds exactly the pattern's first expectedSize bytes.
    static ::testing::AssertionResult fileMatches(const std::string& path, int64_t expectedSize);
};
