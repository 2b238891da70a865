#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value of a Content-Range response header in bytes: "bytes first-last/total", with "*" for
// an unknown total, or "bytes */total" for a range the server could not satisfy.
struct ContentRange
{
    static constexpr int64_t unknown = -1;

    int64_t first = unknown;  // unknown for an unsatisfied range
    int64_t last = unknown;   // inclusive; unknown for an unsatisfied range
    int64_t total = unknown;  // unknown when the server sent "*"

    // Nothing for a malformed value, another unit, a range ending before it starts or reaching
    // past its total, or numbers too large for 64 bits.
    static std::optional<ContentRange> parse(std::string_view value);

    bool isSatisfied() const { return first != unknown; }
    int64_t length() const { return isSatisfied() ? last - first + 1 : 0; }
};
