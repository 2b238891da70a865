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
        { "\xc1\x81", replacement + replacement },            // overlong "A"
        { "\xe0\x80\xaf", replacement + replacement + replacement },      // overlong in three bytes
        { "\xf0\x80\x80\xaf", replacement + replacement + replacement + replacement }, // ... in four
        { "\xed\xa0\x80", replacement + replacement + replacement }, // surrogate
        { "\xed\x9f\xbf", juce::String::charToString(0xd7ff) },     // just below the surrogates
        { "\xf4\x8f\xbf\xbf", juce::String::charToString(0x10ffff) }, // the last code point
        { "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement }, // above U+10FFFF
        { "\xf5\x80", replacement + replacement },            // lead byte of no sequence
        { "\xfe\xff", replacement + replacement },
        { "\xf0\x9f\x98", replacement + replacement + replacement },  // four-byte sequence cut short
        { "\xe2(\xa1", replacement + "(" + replacement },     // sequence broken by an ASCII byte
        { "a\x80z", "a" + replacement + "z" },               // stray continuation byte
        { std::string("ab\0cd", 5), "ab" },                    // a zero byte ends the text
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertExactly(c.bytes), c.expected) << juce::String(c.bytes.size());
}

TEST(Utf8Text, TellsWellFormedBytesFromTheRest)
{
    struct Case { std::string bytes; bool wellFormed; };
    const Case cases[] = {
        { "", true },
        { "http://a.example/caf\xc3\xa9", true },
        { "\xf0\x9f\x98\x80", true },
        { "http://127.0.0.1:1/a\xc1\x81", false }, // overlong
        { "\xed\xa0\x80", false },                // surrogate
        { "\xf4\x90\x80\x80", false },           // above U+10FFFF
        { "a\xff+\n", false },
        { "\xc3", false },                          // cut short
        { "x\xc3(", false },
    };
    for (const auto& c : cases)
    {
        auto buffer = std::make_unique<char[]>(c.bytes.size() + 1);
        std::memcpy(buffer.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Utf8Text::isWellFormed(buffer.get(), c.bytes.size()), c.wellFormed) << c.bytes;
    }
}

TEST(Utf8Text, ReadsLibraryStringsAndPercentEscapesByTheSameRule)
{
    const juce::String replacement = juce::String::charToString(0xfffd);
    EXPECT_EQ(Utf8Text::fromCString(nullptr), "");
    EXPECT_EQ(Utf8Text::fromCString("text/\x80html"), "text/" + replacement + "html");

    struct Case { juce::String encoded; juce::String expected; };
    const Case cases[] = {
        { "caf%C3%A9%20menu.pdf", juce::String::fromUTF8("caf\xc3\xa9 menu.pdf") },
        { "%ff%fe", replacement + replacement },
        { "a%ED%A0%80b", "a" + replacement + replacement + replacement + "b" },
        { "a%C1%81b", "a" + replacement + replacement + "b" },
        { "100%", "100%" },          // no digits after the sign
        { "%4", "%4" },              // one digit only
        { "%zz+1", "%zz+1" },        // no hexadecimal digits; "+" stays
        { "a%00b", "a" },            // a zero byte ends the text
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Text::fromPercentEncoded(c.encoded), c.expected) << c.encoded;
}
