#include <gtest/gtest.h>

#include "Headers.h"

#include <initializer_list>
#include <utility>

namespace
{
using Entries = std::initializer_list<std::pair<const char*, const char*>>;

Headers makeHeaders(Entries entries)
{
    Headers headers;
    for (const auto& [name, value] : entries)
        headers.set(name, value);
    return headers;
}

Headers read(const juce::String& text)
{
    Headers headers;
    headers.deserialize(text);
    return headers;
}

::testing::AssertionResult holds(const Headers& headers, Entries expected)
{
    const auto wanted = makeHeaders(expected);
    if (headers == wanted)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got {" << headers.serialize().replace("\r\n", " | ")
                                         << "}, expected {" << wanted.serialize().replace("\r\n", " | ") << "}";
}
} // namespace

TEST(Headers, CopyFromSourceMerges)
{
    auto target = makeHeaders({ { "A", "2" }, { "B", "3" } });
    target.copyFromSource(makeHeaders({ { "A", "1" } }));
    EXPECT_TRUE(holds(target, { { "A", "1" }, { "B", "3" } }));

    target.copyFromSource(Headers());
    EXPECT_TRUE(holds(target, { { "A", "1" }, { "B", "3" } }));

    target.copyFromSource(target);
    EXPECT_TRUE(holds(target, { { "A", "1" }, { "B", "3" } }));

    // Names are compared exactly.
    target.copyFromSource(makeHeaders({ { "a", "x" } }));
    EXPECT_TRUE(holds(target, { { "A", "1" }, { "B", "3" }, { "a", "x" } }));
}

// The map starts with a small table; many entries must still all be kept, copied and moved.
TEST(Headers, ManyEntriesSurviveCopyAndMove)
{
    Headers many;
    for (int i = 0; i < 50; ++i)
        many.set("X-" + juce::String(i), juce::String(i * 7));
    ASSERT_EQ(many.size(), 50);

    const Headers copy(many);
    EXPECT_TRUE(copy == many);
    const Headers moved(std::move(many));
    EXPECT_TRUE(moved == copy);
    EXPECT_EQ(moved["X-49"], "343");

    EXPECT_EQ(many.size(), 0); // NOLINT(bugprone-use-after-move)
    many.set("A", "1");
    EXPECT_TRUE(holds(many, { { "A", "1" } })) << "a moved-from map is still usable";
}

TEST(Headers, TextFormOfCleanMaps)
{
    EXPECT_EQ(Headers().serialize(), "");
    EXPECT_EQ(makeHeaders({ { "Referer", "https://example.org:8443/a?b=c" } }).serialize(),
              "Referer: https://example.org:8443/a?b=c");

    // Sorted, whatever order the entries came in: equal maps give equal texts.
    EXPECT_EQ(makeHeaders({ { "B", "2" }, { "A", "1" } }).serialize(), "A: 1\r\nB: 2");
    EXPECT_EQ(makeHeaders({ { "A", "1" }, { "B", "2" } }).serialize(), "A: 1\r\nB: 2");
    Headers many;
    Headers manyReversed;
    for (int i = 0; i < 30; ++i)
    {
        many.set("X-" + juce::String(i), "v");
        manyReversed.set("X-" + juce::String(29 - i), "v");
    }
    EXPECT_EQ(many.serialize(), manyReversed.serialize());
    EXPECT_EQ(read(many.serialize()).serialize(), many.serialize()) << "read back, the text stays the same";
}

TEST(Headers, TextRoundTrip)
{
    const Headers maps[] = {
        makeHeaders({ { "Referer", "https://example.org:8443/a?b=c" } }),
        makeHeaders({ { "Cookie", "a=1; b=\"x:y\"" }, { "Accept", "*/*" }, { "X-Empty", "" } }),
        makeHeaders({ { "sec-ch-ua", "\"Chromium\";v=\"118\", \"Not=A?Brand\";v=\"99\"" },
                      { "User-Agent", "Mozilla/5.0 (X11; Linux x86_64)" } }),
        // An odd double quote must not swallow the entries written after it.
        makeHeaders({ { "X-Odd", "say \"hi" }, { "Cookie", "k=v" }, { "Referer", "https://r/" } }),
        makeHeaders({ { "\"a:b\"", "quoted name" } }),
        Headers(),
    };
    for (const auto& map : maps)
        EXPECT_TRUE(read(map.serialize()) == map) << map.serialize();
}

TEST(Headers, ReadsTextForms)
{
    struct Case { const char* text; Entries expected; };
    const Case cases[] = {
        { "", {} },
        { "A: 1\r\nB: 2", { { "A", "1" }, { "B", "2" } } },
        { "A: 1\r\n\r\nB: 2\r\n", { { "A", "1" }, { "B", "2" } } },
        { "A:1\nB:2", { { "A", "1" }, { "B", "2" } } },
        { "HTTP/1.1 200 OK\r\n", {} },
        { "  A \t:  1 \v\f", { { "A", "1" } } },
        { ": v", { { "", "v" } } },
        { "Location: http://h:80/x:y", { { "Location", "http://h:80/x:y" } } },
        { "\"a:b\": c", { { "\"a:b\"", "c" } } },
        { "X: \"a:b\"", { { "X", "\"a:b\"" } } },
        { "Content-Disposition: attachment; filename=\"a:b.zip\"\r\n",
          { { "Content-Disposition", "attachment; filename=\"a:b.zip\"" } } },
        { "A: 1\r\nA: 2", { { "A", "2" } } },
        { "no colon here", {} },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(holds(read(c.text), c.expected)) << '"' << c.text << '"';
}

TEST(Headers, DeserializeAddsToExistingEntries)
{
    auto headers = makeHeaders({ { "A", "9" }, { "C", "3" } });
    headers.deserialize("A: 1");
    EXPECT_TRUE(holds(headers, { { "A", "1" }, { "C", "3" } }));
}

TEST(Headers, LineBreaksFromOutsideNeverMakeExtraEntries)
{
    Headers fromRequest;
    fromRequest.setFromRequest("X-A\r\n", "1\r\nX-Injected: yes");
    EXPECT_TRUE(holds(fromRequest, { { "X-A", "1X-Injected: yes" } }));

    // Entries put in unchecked are cleaned when written and when merged.
    const auto raw = makeHeaders({ { "Cookie", "a=1\r\nX-Injected: yes" }, { "B\n", "2" } });
    EXPECT_TRUE(holds(read(raw.serialize()), { { "Cookie", "a=1X-Injected: yes" }, { "B", "2" } }));

    Headers merged;
    merged.copyFromSource(raw);
    EXPECT_TRUE(holds(merged, { { "Cookie", "a=1X-Injected: yes" }, { "B", "2" } }));

    // A quoted line break in a stored text stays out of every name and value.
    const auto quoted = read("X: \"a\r\nb\"");
    for (Headers::Iterator entry(quoted); entry.next();)
    {
        EXPECT_FALSE(entry.getKey().containsAnyOf("\r\n"));
        EXPECT_FALSE(entry.getValue().containsAnyOf("\r\n"));
    }
}

TEST(Headers, CopyAndAssignmentGiveEqualMaps)
{
    const auto source = makeHeaders({ { "A", "1" }, { "B", "" } });
    const Headers copy(source);
    EXPECT_TRUE(copy == source);

    auto assigned = makeHeaders({ { "Stale", "x" } });
    assigned = source;
    EXPECT_TRUE(assigned == source);
    EXPECT_TRUE(assigned != makeHeaders({ { "A", "1" } }));
}
