#include <gtest/gtest.h>

#include "FakeClipboardText.h"
#include "KelLogger.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
class RecordingListener : public KelLogger::Listener
{
public:
    RecordingListener(std::vector<std::string>& record, std::string name) : record(record), name(std::move(name)) {}

    void onLogMessage(const juce::String& message) override
    {
        record.push_back(name + message.toStdString());
    }

private:
    std::vector<std::string>& record;
    const std::string name;
};

// Sets the process's time zone for one test and restores the previous one afterwards.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }

    ~ScopedTimeZone()
    {
        if (previous)
            setenv("TZ", previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous;
};

juce::String textOfDisplayedLine(const juce::String& line)
{
    return line.fromFirstOccurrenceOf("] ", false, false);
}

juce::int64 secondsToMillis(int hours, int minutes, int seconds)
{
    return ((hours * 60 + minutes) * 60 + seconds) * juce::int64 { 1000 };
}
} // namespace

TEST(KelLogger, KeepsTellsAndEchoesEachLineOnce)
{
    KelLogger logger;
    std::vector<std::string> record;
    RecordingListener listener(record, "");
    logger.addListener(&listener);

    testing::internal::CaptureStderr();
    logger.logMessage("first");
    logger.logMessage("two\nlines");
    const auto echoed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(echoed, "first\ntwo\nlines\n");
    EXPECT_EQ(record, (std::vector<std::string> { "first", "two\nlines" }));
    ASSERT_EQ(logger.getNumMessages(), 2);
    EXPECT_EQ(textOfDisplayedLine(logger.getMessageAtIndex(0)), "first");
    EXPECT_EQ(textOfDisplayedLine(logger.getMessageAtIndex(1)), "two\nlines");
    EXPECT_EQ(logger.getMessageAtIndex(2), "");
    EXPECT_EQ(logger.getMessageAtIndex(-1), "");
    logger.removeListener(&listener);
}

TEST(KelLogger, IsReachedThroughTheFrameworkLogger)
{
    KelLogger logger;
    juce::Logger::setCurrentLogger(&logger);
    testing::internal::CaptureStderr();
    juce::Logger::writeToLog("through the framework");
    const auto echoed = testing::internal::GetCapturedStderr();
    juce::Logger::setCurrentLogger(nullptr);

    EXPECT_EQ(echoed, "through the framework\n");
    ASSERT_EQ(logger.getNumMessages(), 1);
    EXPECT_EQ(textOfDisplayedLine(logger.getMessageAtIndex(0)), "through the framework");
}

TEST(KelLogger, ControlAndBidirectionalCharactersReachEverySinkEscaped)
{
    const auto withCodePoints = [](const char* before, std::initializer_list<juce::juce_wchar> codePoints,
                                   const char* after) {
        juce::String text(before);
        for (const auto c : codePoints)
            text += c;
        return text + after;
    };
    struct Row
    {
        const char* what;
        juce::String logged;
        std::string written;
    };
    const Row rows[] = {
        { "clear-screen sequence from a link", withCodePoints("GET http://h/a", { 0x1b }, "[2J.bin"),
          "GET http://h/a\\x1b[2J.bin" },
        { "bell, backspace, carriage return, tab", withCodePoints("a", { 0x07, 0x08, '\r', '\t' }, "b"),
          "a\\x07\\x08\\x0d\\x09b" },
        { "DEL and C1 controls", withCodePoints("a", { 0x7f, 0x85, 0x9b }, "b"), "a\\x7f\\x85\\x9bb" },
        { "bidirectional override and isolate", withCodePoints("invoice", { 0x202e, 0x2066 }, "fdp.exe"),
          "invoice\\u202e\\u2066fdp.exe" },
        { "line separator", withCodePoints("a", { 0x2028 }, "b"), "a\\u2028b" },
        { "line feeds keep their lines", "two\nlines", "two\nlines" },
        { "text, non-Latin letters and backslashes stay", juce::String::fromUTF8("C:\\x \xd7\xa9 \xe2\x82\xac"),
          "C:\\x \xd7\xa9 \xe2\x82\xac" },
    };

    for (const auto& row : rows)
    {
        KelLogger logger;
        std::vector<std::string> record;
        RecordingListener listener(record, "");
        logger.addListener(&listener);

        testing::internal::CaptureStderr();
        logger.logMessage(row.logged);
        const auto echoed = testing::internal::GetCapturedStderr();
        logger.removeListener(&listener);

        EXPECT_EQ(echoed, row.written + "\n") << row.what;
        EXPECT_EQ(record, std::vector<std::string> { row.written }) << row.what;
        EXPECT_EQ(textOfDisplayedLine(logger.getMessageAtIndex(0)).toStdString(), row.written) << row.what;
    }
}

TEST(KelLogger, CallsListenersInOrderOfAdditionAsOftenAsAdded)
{
    KelLogger logger;
    std::vector<std::string> record;
    RecordingListener first(record, "A:"), second(record, "B:"), removed(record, "C:");
    logger.addListener(&first);
    logger.addListener(&removed);
    logger.addListener(&second);
    logger.addListener(&first);
    logger.removeListener(&removed);
    logger.removeListener(&removed); // not in the list any more: ignored

    testing::internal::CaptureStderr();
    logger.logMessage("x");
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(record, (std::vector<std::string> { "A:x", "B:x", "A:x" }));
    logger.removeListener(&first);
    logger.removeListener(&first);
    logger.removeListener(&second);
}

TEST(KelLogger, LinesFromManyThreadsKeepOneOrderInMemoryListenersAndStandardError)
{
    KelLogger logger;
    std::vector<std::string> record; // written only under the logger's lock
    RecordingListener listener(record, "");
    logger.addListener(&listener);

    constexpr int numThreads = 8, linesPerThread = 200;
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back([&logger, t] {
            for (int n = 0; n < linesPerThread; ++n)
                logger.logMessage(juce::String(t) + "-" + juce::String(n));
        });
    for (auto& thread : threads)
        thread.join();
    const auto echoed = juce::StringArray::fromLines(testing::internal::GetCapturedStderr());
    logger.removeListener(&listener);

    ASSERT_EQ(logger.getNumMessages(), numThreads * linesPerThread);
    ASSERT_EQ(record.size(), static_cast<std::size_t>(numThreads * linesPerThread));
    std::vector<int> nextOfThread(numThreads, 0);
    for (int i = 0; i < logger.getNumMessages(); ++i)
    {
        const auto kept = textOfDisplayedLine(logger.getMessageAtIndex(i));
        EXPECT_EQ(kept, juce::String(record[static_cast<std::size_t>(i)])) << i;
        EXPECT_EQ(kept, echoed[i]) << i;
        const int thread = kept.upToFirstOccurrenceOf("-", false, false).getIntValue();
        EXPECT_EQ(kept.fromFirstOccurrenceOf("-", false, false).getIntValue(), nextOfThread[static_cast<std::size_t>(thread)]++);
    }
}

TEST(KelLogger, KeepsOnlyTheLatestLines)
{
    KelLogger logger;
    const int logged = KelLogger::maxEntries + 5;
    testing::internal::CaptureStderr();
    for (int i = 0; i < logged; ++i)
        logger.logMessage("line " + juce::String(i));
    const auto echoed = juce::StringArray::fromLines(testing::internal::GetCapturedStderr());

    EXPECT_EQ(echoed.size(), logged + 1); // every line still reaches standard error
    ASSERT_EQ(logger.getNumMessages(), KelLogger::maxEntries);
    EXPECT_EQ(textOfDisplayedLine(logger.getMessageAtIndex(0)), "line 5");
    EXPECT_EQ(textOfDisplayedLine(logger.getMessageAtIndex(KelLogger::maxEntries - 1)), "line " + juce::String(logged - 1));

    logger.clear();
    EXPECT_EQ(logger.getNumMessages(), 0);
}

TEST(KelLogger, ShowsLocalTimeOnATwentyFourHourClock)
{
    struct Case { const char* zone; juce::int64 time; const char* expected; };
    const Case cases[] = {
        { "UTC", secondsToMillis(0, 0, 5), "[0:00:05] text" },
        { "UTC", secondsToMillis(0, 0, 5) + 999, "[0:00:05] text" },
        { "UTC", secondsToMillis(9, 5, 7), "[9:05:07] text" },
        { "UTC", secondsToMillis(13, 45, 0), "[13:45:00] text" },
        { "UTC", secondsToMillis(21, 5, 7), "[21:05:07] text" },
        { "UTC", secondsToMillis(23, 59, 59) + 24 * 3600 * juce::int64 { 1000 } * 20000, "[23:59:59] text" },
        { "KEL-2", secondsToMillis(22, 30, 0), "[0:30:00] text" },
        { "KEL+5", secondsToMillis(3, 0, 9), "[22:00:09] text" },
    };
    for (const auto& c : cases)
    {
        const ScopedTimeZone zone(c.zone);
        EXPECT_EQ(KelLogger::formatEntry({ c.time, "text" }), c.expected) << c.zone << " " << c.time;
    }
}

TEST(KelLogger, DisplaysAKeptLineWithTheTimeItWasLogged)
{
    const ScopedTimeZone zone("UTC");
    KelLogger logger;
    const auto before = juce::Time::currentTimeMillis();
    testing::internal::CaptureStderr();
    logger.logMessage("now");
    testing::internal::GetCapturedStderr();
    const auto after = juce::Time::currentTimeMillis();

    const auto shown = logger.getMessageAtIndex(0);
    EXPECT_TRUE(shown == KelLogger::formatEntry({ before, "now" }) || shown == KelLogger::formatEntry({ after, "now" }))
        << shown;
}

TEST(KelLogger, CopiesTheDisplayedLinesJoinedByLineFeeds)
{
    FakeClipboardText clipboard;
    KelLogger logger([&clipboard](const juce::String& text) { clipboard.setText(text); });

    logger.copyToClipboard();
    EXPECT_EQ(clipboard.getNumTimesSet(), 1);
    EXPECT_EQ(clipboard.getText(), "");

    testing::internal::CaptureStderr();
    logger.logMessage("a");
    logger.logMessage("b\nc");
    testing::internal::GetCapturedStderr();
    logger.copyToClipboard();
    EXPECT_EQ(clipboard.getText(), logger.getMessageAtIndex(0) + "\n" + logger.getMessageAtIndex(1));
    EXPECT_TRUE(clipboard.getText().endsWith("] b\nc"));

    logger.clear();
    logger.copyToClipboard();
    EXPECT_EQ(clipboard.getText(), "");
    EXPECT_EQ(clipboard.getNumTimesSet(), 3);
}

TEST(KelLogger, RedactsTheUserInfoOfUrls)
{
    struct Case { const char* url; const char* expected; };
    const Case cases[] = {
        { "http://bob:secret@host/x", "http://***@host/x" },
        { "https://bob@host:8080/a?b=c", "https://***@host:8080/a?b=c" },
        { "ftp://bob:p@ss@host", "ftp://***@host" },
        { "HTTP://bob:secret@host#frag", "HTTP://***@host#frag" },
        { "//bob:secret@host/x", "//***@host/x" },
        { "bob:secret@host/x", "***@host/x" },
        { "http://host/path/@user/page", "http://host/path/@user/page" },
        { "http://host/?mail=a@b", "http://host/?mail=a@b" },
        { "http://host:8080/x", "http://host:8080/x" },
        { "http://@host/x", "http://@host/x" },
        { "host:8080/x", "host:8080/x" },
        { "", "" },
        { "@", "@" },
        { "://", "://" },
        { "http://", "http://" },
        { "not a url at all", "not a url at all" },
        { "http://a:b@", "http://***@" },
        { "1http://a:b@c", "1http://a:b@c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KelLogger::redactUrl(c.url), juce::String(c.expected)) << c.url;
}
