// Escaping and reading back the characters that hide or reorder text.
#include <gtest/gtest.h>

#include "ControlCharacters.h"

#include <chrono>
#include <ctime>

TEST(ControlCharacters, EscapesReadBackAndOtherBackslashTextStays)
{
    const auto c = [](int code) { return juce::String::charToString((juce::juce_wchar) code); };
    struct Case { juce::String text; juce::String escaped; };
    const Case cases[] = {
        { "plain", "plain" },
        { "a" + c(0x1b) + "[2J", "a\\x1b[2J" },
        { "invoice" + c(0x202e) + "fdp.exe", "invoice\\u202efdp.exe" },
        { c(0x7f) + c(0x9f), "\\x7f\\x9f" },
        { "C:\\dir\\x41", "C:\\dir\\x41" }, // backslash text that is no escape of a hiding character
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ(ControlCharacters::escape(k.text, false), k.escaped) << k.escaped;
        EXPECT_EQ(ControlCharacters::unescape(k.escaped), k.text) << k.escaped;
    }
    // Escapes of the wrong width, cut short or of a character that hides nothing stay as written.
    for (const juce::String text : { "\\u001b", "\\x202e", "\\x1", "\\u202", "\\x", "a\\", "\\u0041" })
        EXPECT_EQ(ControlCharacters::unescape(text), text) << text;
    EXPECT_EQ(ControlCharacters::escape("a\nb", true), "a\nb");
    EXPECT_EQ(ControlCharacters::escape("a\nb", false), "a\\x0ab");
}

namespace
{
// Processor time of this thread: other work on a loaded machine does not count against it.
std::chrono::nanoseconds threadTime()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
} // namespace

// A pasted link of any length is escaped and read back at once: the link field does both on
// every change.
TEST(ControlCharacters, ALongLinkIsEscapedAndReadBackInLinearTime)
{
    const auto link = "http://a.example/" + juce::String::repeatedString("a\\b" + juce::String::charToString(0x1b), 50000);
    ASSERT_GE(link.length(), 200000);

    const auto start = threadTime();
    const auto escaped = ControlCharacters::escape(link, false);
    const auto readBack = ControlCharacters::unescape(escaped);
    const auto elapsed = threadTime() - start;

    EXPECT_EQ(readBack, link);
    // Quadratic work took minutes here; a bound this loose only fails on that.
    EXPECT_LT(elapsed, std::chrono::seconds(1));
}
