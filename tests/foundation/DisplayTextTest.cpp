// File names are shown without the characters that hide or disguise them, and never at a length
// that stalls layout.
#include <gtest/gtest.h>

#include "DisplayText.h"

namespace
{
juce::String fromCodePoints(std::initializer_list<juce::juce_wchar> codePoints)
{
    juce::String text;
    for (const auto c : codePoints)
        text += c;
    return text;
}

const juce::String replacement = fromCodePoints({ 0xfffd });
}

TEST(DisplayText, HidingCharactersAreReplacedAndEverythingElseIsKept)
{
    struct Row
    {
        const char* what;
        juce::String name;
        juce::String shown;
    };
    const juce::String rlo = fromCodePoints({ 0x202e });
    const Row rows[] = {
        { "plain", "report 2024.pdf", "report 2024.pdf" },
        { "non-Latin letters stay", juce::String::fromUTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe6\x96\x87\xe4\xbb\xb6.txt"),
          juce::String::fromUTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe6\x96\x87\xe4\xbb\xb6.txt") },
        { "right-to-left override", "invoice" + rlo + "fdp.exe", "invoice" + replacement + "fdp.exe" },
        { "embeddings, pop, marks and isolates",
          fromCodePoints({ 'a', 0x202a, 0x202b, 0x202c, 0x202d, 0x200e, 0x200f, 0x061c, 0x2066, 0x2067, 0x2068, 0x2069, 'b' }),
          "a" + juce::String::repeatedString(replacement, 11) + "b" },
        { "C0 controls, DEL and C1", fromCodePoints({ 'x', 0x01, '\t', '\n', '\r', 0x1b, 0x7f, 0x85, 0x9f, 'y' }),
          "x" + juce::String::repeatedString(replacement, 8) + "y" },
        { "line and paragraph separators", fromCodePoints({ 'a', 0x2028, 0x2029, 'b' }), "a" + replacement + replacement + "b" },
        { "neighbours of the ranges stay", fromCodePoints({ ' ', 0xa0, 0x2065, 0x206a, 0x2027, 0x202f, 0x200d, 0x2010 }),
          fromCodePoints({ ' ', 0xa0, 0x2065, 0x206a, 0x2027, 0x202f, 0x200d, 0x2010 }) },
        { "empty", {}, {} },
    };
    for (const auto& row : rows)
        EXPECT_EQ(DisplayText::forFileName(row.name), row.shown) << row.what;
}

TEST(DisplayText, LongNamesKeepTheirStartAndEnd)
{
    const auto atBound = juce::String::repeatedString("a", DisplayText::maxFileNameLength - 4) + ".bin";
    EXPECT_EQ(DisplayText::forFileName(atBound), atBound);

    const auto start = juce::String::repeatedString("s", 200);
    const auto name = start + juce::String::repeatedString(juce::String::fromUTF8("\xe2\x82\xac"), 100000)
                      + fromCodePoints({ 0x202e }) + "fdp.exe";
    const auto shown = DisplayText::forFileName(name);
    EXPECT_EQ(shown.length(), DisplayText::maxFileNameLength);
    EXPECT_TRUE(shown.startsWith(start.substring(0, 100)));
    EXPECT_TRUE(shown.endsWith(replacement + "fdp.exe")) << "the end is cleaned too";
    EXPECT_TRUE(shown.containsChar(0x2026));
    EXPECT_FALSE(shown.containsChar(0x202e));

    const auto oneOver = juce::String::repeatedString("b", DisplayText::maxFileNameLength) + ".txt";
    const auto cut = DisplayText::forFileName(oneOver);
    EXPECT_EQ(cut.length(), DisplayText::maxFileNameLength);
    EXPECT_TRUE(cut.endsWith("b.txt"));
}
