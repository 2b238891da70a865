#include <gtest/gtest.h>

#include "RegexFunctions.h"

#include <regex>

TEST(RegexFunctions, FillsPlaceholderWithEcmaScriptReplacementRules)
{
    const juce::String placeholder = "\\{0\\}";
    struct Case { const char* text; const char* replacement; const char* expected; };
    const Case cases[] = {
        { "Error {0} from server", "404", "Error 404 from server" },
        { "{0} and {0}", "x", "x and x" },
        { "cost {0}", "$$5", "cost $5" },
        { "echo {0}", "[$&]", "echo [{0}]" },
        { "no placeholder", "1", "no placeholder" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegexFunctions::replace(c.text, placeholder, c.replacement), juce::String(c.expected))
            << c.text << " / " << c.replacement;
}

TEST(RegexFunctions, MatchesEachByteOfMultiByteCharacters)
{
    const auto cafe = juce::String::fromUTF8("caf\xc3\xa9");
    EXPECT_EQ(RegexFunctions::replace(cafe, "[^0-9a-zA-Z_\\.]", " "), juce::String("caf  "));
}

TEST(RegexFunctions, InvalidPatternThrows)
{
    EXPECT_THROW(RegexFunctions::replace("abc", "([", "x"), std::regex_error);
}
