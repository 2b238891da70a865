#include <gtest/gtest.h>

#include "NumberText.h"

#include <climits>
#include <cstdlib>

TEST(NumberText, ReadsInRangeTextsLikeTheCLibrary)
{
    const char* const texts[] = { "", "abc", "42", "  42", "\t\n\v\f\r-17x", "+5", "007", "- 5",
                                  "+-1", "0x10", "12 34", "-0", "2147483647", "-2147483648" };
    for (const auto* text : texts)
    {
        EXPECT_EQ(NumberText::toInt(text), std::atoi(text)) << '"' << text << '"';
        EXPECT_EQ(NumberText::toInt64(text), std::atoll(text)) << '"' << text << '"';
    }
    EXPECT_EQ(NumberText::toInt64("-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(NumberText::toInt64("9223372036854775807"), LLONG_MAX);
}

TEST(NumberText, SaturatesOutOfRangeTexts)
{
    struct Case { const char* text; int asInt; long long asInt64; };
    const Case cases[] = {
        { "2147483648", INT_MAX, 2147483648LL },
        { "-2147483649", INT_MIN, -2147483649LL },
        { "9223372036854775808", INT_MAX, LLONG_MAX },
        { "-9223372036854775809", INT_MIN, LLONG_MIN },
        { "  +99999999999999999999999999x", INT_MAX, LLONG_MAX },
        { "-00000000000000000000000000000001", -1, -1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NumberText::toInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(NumberText::toInt64(c.text), c.asInt64) << c.text;
    }
}
