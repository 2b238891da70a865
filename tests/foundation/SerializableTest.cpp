#include <gtest/gtest.h>

#include "Serializable.h"

#include <climits>

namespace
{
// Keeps whatever it is given, so the tests see the value array as loadValues gets it.
class RecordedValues : public Serializable
{
public:
    bool loadValues(ValueArray& values) override
    {
        loaded = values;
        return true;
    }

    void saveValues(ValueArray& values) const override
    {
        for (const auto& value : toSave)
            values.add(value);
    }

    ValueArray loaded;
    juce::StringArray toSave;
};

Serializable::ValueArray loaded(const juce::String& text)
{
    RecordedValues record;
    EXPECT_TRUE(record.load(text));
    return record.loaded;
}
} // namespace

TEST(Serializable, SplitsValueLists)
{
    struct Case { const char* text; juce::StringArray values; };
    const Case cases[] = {
        { "", {} },
        { "1,0,,5", { "1", "0", "", "5" } },
        { "7,", { "7", "" } },
        { ",7", { "", "7" } },
        { ",", { "", "" } },
        { "\"4,5\",6", { "\"4,5\"", "6" } },
        { "1,\"open,2,3", { "1", "\"open,2,3" } },
        { " 1 , 2", { " 1 ", " 2" } },
    };
    for (const auto& c : cases)
    {
        const auto values = loaded(c.text);
        EXPECT_EQ(values.values, c.values) << c.text;
        EXPECT_EQ(values.readPosition, 0);
    }
}

TEST(Serializable, ReadsIntegersAndFlags)
{
    auto values = loaded("1,0,,5,\"4,5\",99999999999,-99999999999");
    EXPECT_EQ(values.nextInt(), 1);
    EXPECT_EQ(values.nextInt(), 0);
    EXPECT_EQ(values.nextInt(), 0);
    EXPECT_EQ(values.nextInt(), 5);
    EXPECT_EQ(values.nextInt(), 0);
    EXPECT_EQ(values.nextInt(), INT_MAX);
    EXPECT_EQ(values.nextInt(), INT_MIN);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(values.nextInt(), 0);
        EXPECT_FALSE(values.nextBool());
    }
    EXPECT_EQ(values.readPosition, 13);

    struct FlagCase { const char* value; bool flag; };
    const FlagCase flags[] = {
        { "1", true }, { " 1", true }, { "01", true }, { "+1", true }, { "1x", true },
        { "0", false }, { "2", false }, { "-1", false }, { "true", false }, { "", false },
        { "\"1\"", false },
    };
    for (const auto& c : flags)
    {
        Serializable::ValueArray one;
        one.add(c.value);
        EXPECT_EQ(one.nextBool(), c.flag) << '"' << c.value << '"';
    }
}

TEST(Serializable, SavesJoinedValues)
{
    RecordedValues record;
    EXPECT_EQ(record.save(), "");
    record.toSave = { "1", "0", "930" };
    EXPECT_EQ(record.save(), "1,0,930");
}
