#include <gtest/gtest.h>

#include "Utf8Text.h"

#include <cstring>
#include <memory>

namespace
{
// The bytes in a heap buffer of exactly their size, so a read past the end is caught by ASan.
juce::String convertExactly(const std::string& bytes)
{
    auto buffer = std::make_unique<char[]>(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return Utf8Text::fromBytes(buffer.get(), bytes.size());
}
} // namespace

TEST(Utf8Text, KeepsWellFormedTextAndReplacesEveryMalformedByte)
{
    const juce::String replacement = juce::String::charToString(0xfffd);
    struct Case { std::string bytes; juce::String expected; };
    const Case cases[] = {
        { "plain", "plain" },
        { "caf\xc3\xa9", juce::String::fromUTF8("caf\xc3\xa9") },
        { "\xf0\x9f\x98\x80", juce::String::fromUTF8("\xf0\x9f\x98\x80") },
        { "ab\xe2\x82", "ab" + replacement + replacement },  // sequence cut by the end
        { "\xc3", replacement },                              // lead byte alone at the end
        { "\xc0\xaf", replacement + replacement },            // overlong "/"
        { "\xed\xa0\x80", replacement + replacement + replacement }, // surrogate
        { "a\x80z", "a" + replacement + "z" },               // stray continuation byte
        { std::string("ab\0cd", 5), "ab" },                    // a zero byte ends the text
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertExactly(c.bytes), c.expected) << juce::String(c.bytes.size());
}
