#include <gtest/gtest.h>

#include "ContentRange.h"

TEST(ContentRange, ParsesSatisfiedAndUnsatisfiedRanges)
{
    struct Case { const char* value; int64_t first; int64_t last; int64_t total; };
    const Case cases[] = {
        { "bytes 0-8388607/10485760", 0, 8388607, 10485760 },
        { "bytes 8388608-10485759/10485760", 8388608, 10485759, 10485760 },
        { "BYTES 5-5/6", 5, 5, 6 },
        { "  bytes   10-19/*  ", 10, 19, ContentRange::unknown },
        { "bytes */10485760", ContentRange::unknown, ContentRange::unknown, 10485760 },
        { "bytes 0-9223372036854775806/9223372036854775807", 0, 9223372036854775806, 9223372036854775807 },
    };
    for (const auto& c : cases)
    {
        const auto range = ContentRange::parse(c.value);
        ASSERT_TRUE(range) << c.value;
        EXPECT_EQ(range->first, c.first) << c.value;
        EXPECT_EQ(range->last, c.last) << c.value;
        EXPECT_EQ(range->total, c.total) << c.value;
    }

    EXPECT_EQ(ContentRange::parse("bytes 100-199/1000")->length(), 100);
    EXPECT_FALSE(ContentRange::parse("bytes */1000")->isSatisfied());
    EXPECT_EQ(ContentRange::parse("bytes */1000")->length(), 0);
}

TEST(ContentRange, RejectsWhatCannotBeTrusted)
{
    for (const char* value : {
             "", "bytes", "bytes ", "bytes 0-9", "bytes 0-9/", "items 0-9/10", "bytes0-9/10",
             "bytes 9-0/10", "bytes 0-10/10", "bytes */*", "bytes -1-9/10", "bytes 0-+9/10",
             "bytes 0-9/1O", "bytes 0 - 9/10", "bytes 0-99999999999999999999/1",
             "bytes 0-9/99999999999999999999", "bytes 0x1-9/10" })
        EXPECT_FALSE(ContentRange::parse(value)) << '"' << value << '"';
}
