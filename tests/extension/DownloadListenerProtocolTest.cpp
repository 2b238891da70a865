// What the browser listener answers and hands on for one request, with handleRequest called on
// the message thread as the server would call it on the listener's thread.
#include <gtest/gtest.h>

#include "Db.h"
#include "ListenerTestKit.h"
#include "ScopedTemporaryHome.h"
#include "Settings.h"

using namespace listenertest;

namespace
{
const std::string modeAllLine = "Intercepting all downloads unless bypass key is pressed";
const std::string modeNoneLine = "Ignoring all downloads unless bypass key is pressed";
const std::string keyPressedLine = "Intercept/bypass key pressed";
const std::string keyNotPressedLine = "Intercept/bypass key is not pressed";
const std::string takenLine = "Intercepting download";
const std::string ignoredLine = "Ignoring download";

constexpr int allKeys = HeldModifierKeys::shift | HeldModifierKeys::ctrl | HeldModifierKeys::alt | HeldModifierKeys::command;

const std::string fileUrl = "https://example.com/files/setup.dmg";
} // namespace

TEST(DownloadListenerProtocol, InterceptRuleIsTheBypassKeyXorModeOne)
{
    struct Row
    {
        const char* mode;
        const char* key;
        int held;
        bool taken;
    };
    const Row rows[] = {
        { "1", "1", 0, true },
        { "1", "1", HeldModifierKeys::alt, false },
        { "2", "1", HeldModifierKeys::alt, true },
        { "2", "1", 0, false },
        { "1", "2", HeldModifierKeys::ctrl, false },
        { "1", "3", HeldModifierKeys::shift, false },
        { "1", "4", HeldModifierKeys::command, false },
        { "2", "4", HeldModifierKeys::command, true },
        // Command is its own key: Ctrl held does not count for it, nor do the other keys for Alt.
        { "1", "4", HeldModifierKeys::ctrl, true },
        { "1", "1", allKeys & ~HeldModifierKeys::alt, true },
        // No bypass key chosen: mode 1 takes everything, mode 2 nothing.
        { "1", "0", allKeys, true },
        { "1", "5", allKeys, true },
        { "2", "0", allKeys, false },
        { "2", "5", allKeys, false },
        // Every mode other than 1 acts as "never intercept".
        { "0", "1", HeldModifierKeys::alt, true },
        { "", "1", 0, false },
    };

    ListenerHarness harness;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string("mode ") + row.mode + ", key " + row.key + ", held " + std::to_string(row.held));
        harness.settings.set("intercept_mode", row.mode);
        harness.settings.set("intercept_key", row.key);
        harness.keys->setHeldKeys(row.held);
        harness.log.clear();
        harness.window.requests.clear();

        EXPECT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl))), row.taken ? takenReply : notTakenReply);

        const bool keyPressed = row.taken != (std::string(row.mode) == "1");
        const auto lines = harness.log.lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], std::string(row.mode) == "1" ? modeAllLine : modeNoneLine);
        EXPECT_EQ(lines[1], keyPressed ? keyPressedLine : keyNotPressedLine);
        EXPECT_EQ(lines[2], row.taken ? takenLine : ignoredLine);

        harness.window.deliverPending();
        ASSERT_EQ(harness.window.requests.size(), row.taken ? 1u : 0u);
    }
}

TEST(DownloadListenerProtocol, RequestBodiesAreReadSafely)
{
    struct Row
    {
        const char* name;
        std::string body;
        bool taken;
        std::string logged; // a part of a log line the request must write, if any
    };

    const std::string bom = "\xEF\xBB\xBF";
    const std::string oneLink = oneLinkBody(fileUrl);
    std::string deeplyNested(100000, '[');
    deeplyNested += std::string(100000, ']');

    const Row rows[] = {
        { "one link", oneLink, true, takenLine },
        { "byte-order mark", bom + oneLink, true, takenLine },
        { "links missing", R"({"command":"add"})", false, "Request contains no links, ignoring" },
        { "links a string", R"({"links":"https://example.com/a"})", false, "Request contains no links, ignoring" },
        { "links an object", R"({"links":{"url":"https://example.com/a"}})", false, "Request contains no links, ignoring" },
        { "links empty", R"({"links":[]})", false, "Request contains no links, ignoring" },
        { "root an array", R"([{"links":[]}])", false, "Request contains no links, ignoring" },
        { "root a string", R"("links")", false, "Request contains no links, ignoring" },
        { "url a number", R"({"links":[{"url":42}]})", false, "no usable links" },
        { "url missing", R"({"links":[{"filename":"a.zip"}]})", false, "no usable links" },
        { "link a string", R"({"links":["https://example.com/a"]})", false, "no usable links" },
        { "not a web address", oneLinkBody("javascript:alert(1)"), false, "no usable links" },
        { "local file", oneLinkBody("file:///etc/passwd"), false, "no usable links" },
        { "line break in url", oneLinkBody("https://example.com/a\\r\\nX: y"), false, "no usable links" },
        { "NUL in url", oneLinkBody("https://example.com/a\\u0000.exe"), false, "no usable links" },
        { "two links", R"({"links":[{"url":"https://a.example/1"},{"url":"https://a.example/2"}]})", false,
          "Request contains 2 links, more than the 1 acted upon, ignoring" },
        { "not JSON", "{\"links\":[", false, "Request is not valid JSON, ignoring" },
        { "empty body", "", false, "Request is not valid JSON, ignoring" },
        { "broken UTF-8", "{\"links\":[{\"url\":\"https://a.example/\xC3\x28\"}]}", false, "not valid JSON" },
        { "deep nesting", deeplyNested, false, "Request contains no links, ignoring" },
    };

    ListenerHarness harness;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        harness.log.clear();
        harness.window.requests.clear();

        EXPECT_EQ(harness.handle(makeRequest(row.body)), row.taken ? takenReply : notTakenReply);
        EXPECT_TRUE(harness.log.contains(row.logged));

        harness.window.deliverPending();
        ASSERT_EQ(harness.window.requests.size(), row.taken ? 1u : 0u);
        if (row.taken)
        {
            EXPECT_EQ(harness.window.requests[0].links[0].url, juce::String(fileUrl));
        }
    }
}

TEST(DownloadListenerProtocol, LinkFieldsAreHandedOnCleaned)
{
    ListenerHarness harness;
    const std::string body = R"({
        "command": "add",
        "links": [{
            "url": "ftp://files.example.com/pub/archive.tar.gz",
            "filename": "../../.bashrc\r\nevil name?.sh",
            "referer": "https://example.com/page\r\nX-Injected: 1\u0000",
            "headers": [
                {"key": "Cookie", "value": "first=1"},
                {"key": "Cookie", "value": "second=2"},
                {"key": "X-Split\r\nInjected", "value": "a\r\nb\u0000c"},
                {"key": "", "value": "nameless"},
                {"value": "no key"},
                "not an entry",
                {"key": "User-Agent", "value": 7}
            ]
        }]
    })";

    ASSERT_EQ(harness.handle(makeRequest(body)), takenReply);
    harness.window.deliverPending();
    ASSERT_EQ(harness.window.requests.size(), 1u);

    const auto& request = harness.window.requests[0];
    EXPECT_EQ(request.command, "add");
    ASSERT_EQ(request.links.size(), 1);
    const auto& link = request.links.getReference(0);
    EXPECT_EQ(link.url, "ftp://files.example.com/pub/archive.tar.gz");
    EXPECT_EQ(link.filename, "../../.bashrc\r\nevil name?.sh"); // cleaned where a file name is made of it
    EXPECT_EQ(link.referer, "https://example.com/pageX-Injected: 1");

    EXPECT_EQ(link.headers.size(), 3);
    EXPECT_EQ(link.headers["Cookie"], "second=2"); // a later entry replaces an earlier one
    EXPECT_EQ(link.headers["X-SplitInjected"], "abc");
    EXPECT_EQ(link.headers["User-Agent"], "");
}

TEST(DownloadListenerProtocol, CommandIsAddUnlessAStringSaysOtherwise)
{
    struct Row
    {
        std::string commandMember;
        juce::String command;
    };
    const Row rows[] = {
        { "", "add" },
        { R"("command":"queue",)", "queue" },
        { R"("command":5,)", "add" },
        { R"("command":null,)", "add" },
    };

    ListenerHarness harness;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.commandMember);
        harness.window.requests.clear();
        const auto body = "{" + row.commandMember + R"("links":[{"url":")" + fileUrl + R"("}]})";
        ASSERT_EQ(harness.handle(makeRequest(body)), takenReply);
        harness.window.deliverPending();
        ASSERT_EQ(harness.window.requests.size(), 1u);
        EXPECT_EQ(harness.window.requests[0].command, row.command);
    }
}

// The window learns from the request how to handle its link, as the setting was when the reply
// to the browser was decided; the window never reads the setting again.
TEST(DownloadListenerProtocol, TheRequestCarriesHowTheWindowHandlesItsLink)
{
    ListenerHarness harness;
    harness.settings.set("add_downloads_using_defaults", "0");
    ASSERT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl))), takenReply);
    harness.settings.set("add_downloads_using_defaults", "1");
    ASSERT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl))), takenReply);
    harness.settings.set("add_downloads_using_defaults", "0");

    harness.window.deliverPending();
    using Handling = AddDownloadMessage::Handling;
    EXPECT_EQ(harness.window.handlings, std::vector<Handling>({ Handling::openDialog, Handling::addWithDefaults }));
}

TEST(DownloadListenerProtocol, OnlyTheExtensionMaySend)
{
    // Found by the fuzz target: turned into text for the log as it came, these bytes made the
    // framework's UTF-8 reading run past the end of the buffer.
    const std::string originNotUtf8 = "7.0.0.1:3564$nulleampl" + std::string(6, '\xC8')
                                    + R"({"links":[{"url":"httMMMMMMMMMMMMMMMMMMMMMMMMMps://a/b"}]})"
                                    + std::string(113, '\xC8') + "evi\xFF\xFF";

    using Headers = std::vector<std::pair<std::string, std::string>>;
    struct Row
    {
        const char* name;
        Headers headers;
        bool accepted;
    };
    const Row rows[] = {
        { "no Origin", { { "Host", "127.0.0.1:35648" } }, true },
        { "localhost", { { "Host", "localhost:35648" } }, true },
        { "Host in capitals", { { "host", "LOCALHOST:35648" } }, true },
        { "Chrome extension", { { "Host", "127.0.0.1:35648" }, { "Origin", "chrome-extension://abcdefghijklmnop" } }, true },
        { "Firefox extension", { { "Host", "127.0.0.1:35648" }, { "origin", "moz-extension://6f1e-4c2a" } }, true },
        { "Safari extension", { { "Host", "127.0.0.1:35648" }, { "Origin", "safari-web-extension://ABCD" } }, true },

        { "web page", { { "Host", "127.0.0.1:35648" }, { "Origin", "https://evil.example" } }, false },
        { "plain web page", { { "Host", "127.0.0.1:35648" }, { "Origin", "http://evil.example" } }, false },
        { "local file", { { "Host", "127.0.0.1:35648" }, { "Origin", "file://" } }, false },
        { "sandboxed page", { { "Host", "127.0.0.1:35648" }, { "Origin", "null" } }, false },
        { "empty Origin", { { "Host", "127.0.0.1:35648" }, { "Origin", "" } }, false },
        // Header bytes need not be UTF-8; a truncated sequence at the end must not be read past.
        { "Origin not UTF-8", { { "Host", "127.0.0.1:35648" }, { "Origin", originNotUtf8 } }, false },
        { "Host not UTF-8", { { "Host", "127.0.0.1:35648\xF0\x9F" } }, false },
        { "extension scheme alone", { { "Host", "127.0.0.1:35648" }, { "Origin", "chrome-extension://" } }, false },
        { "two Origins",
          { { "Host", "127.0.0.1:35648" }, { "Origin", "chrome-extension://abc" }, { "Origin", "https://evil.example" } },
          false },
        { "rebound name", { { "Host", "evil.example:35648" } }, false },
        { "name ending like localhost", { { "Host", "evil.localhost:35648" } }, false },
        { "no port", { { "Host", "127.0.0.1" } }, false },
        { "other port", { { "Host", "127.0.0.1:35649" } }, false },
        { "longer than the address", { { "Host", "127.0.0.1:356480" } }, false },
        { "no Host", {}, false },
        { "two Hosts", { { "Host", "127.0.0.1:35648" }, { "Host", "evil.example" } }, false },
    };

    ListenerHarness harness;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        harness.log.clear();

        EXPECT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl), row.headers)), row.accepted ? takenReply : notTakenReply);
        // A refused sender is logged, and learns nothing about the settings or keys.
        EXPECT_EQ(harness.log.contains("Refusing browser request"), ! row.accepted);
        EXPECT_EQ(harness.log.contains(takenLine), row.accepted);

        harness.window.requests.clear();
        harness.window.deliverPending();
        EXPECT_EQ(harness.window.requests.size(), row.accepted ? 1u : 0u);
    }
}

TEST(DownloadListenerProtocol, EveryWindowGetsItsOwnCopyInOrder)
{
    ListenerHarness harness;
    RecordingMessageListener secondWindow;
    harness.listener->messageListeners.add(&secondWindow);

    ASSERT_EQ(harness.handle(makeRequest(oneLinkBody("https://a.example/first.zip"))), takenReply);
    ASSERT_EQ(harness.handle(makeRequest(oneLinkBody("https://a.example/second.zip"))), takenReply);

    harness.window.deliverPending();
    secondWindow.deliverPending();

    for (const auto* window : { &harness.window, &secondWindow })
    {
        ASSERT_EQ(window->requests.size(), 2u);
        EXPECT_EQ(window->requests[0].links[0].url, "https://a.example/first.zip");
        EXPECT_EQ(window->requests[1].links[0].url, "https://a.example/second.zip");
    }
    // Both windows' messages were alive together, so one shared request would show here.
    EXPECT_NE(harness.window.requestAddresses[0], secondWindow.requestAddresses[0]);
    EXPECT_NE(harness.window.requestAddresses[1], secondWindow.requestAddresses[1]);
}

TEST(DownloadListenerProtocol, SuccessOnlyWhenAWindowReceivedTheRequest)
{
    ListenerHarness harness;

    harness.listener->messageListeners.clear();
    EXPECT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl))), notTakenReply);
    EXPECT_TRUE(harness.log.contains("No window takes browser requests yet"));

    harness.listener->messageListeners.add(&harness.window);
    harness.listener->signalThreadShouldExit(); // what shut-down does first
    EXPECT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl))), notTakenReply);
    EXPECT_TRUE(harness.log.contains("shutting down"));

    harness.window.deliverPending();
    EXPECT_TRUE(harness.window.requests.empty());
}

TEST(DownloadListenerProtocol, ReplyIsTheExactRawResponse)
{
    std::string response = "left over";
    DownloadListener::sendJson(response, DownloadListener::takenJson);
    EXPECT_EQ(response, takenReply);
    DownloadListener::sendJson(response, DownloadListener::notTakenJson);
    EXPECT_EQ(response, notTakenReply);
}

TEST(DownloadListenerProtocol, JsonStringOrDefault)
{
    const auto document = nlohmann::json::parse(R"({"text":"caf\u00e9","number":1,"nothing":null,"list":["a"]})");
    EXPECT_EQ(DownloadListener::getJsonString(&document["text"], "d"), juce::String::fromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(DownloadListener::getJsonString(&document["number"], "d"), "d");
    EXPECT_EQ(DownloadListener::getJsonString(&document["nothing"], "d"), "d");
    EXPECT_EQ(DownloadListener::getJsonString(&document["list"], "d"), "d");
    EXPECT_EQ(DownloadListener::getJsonString(nullptr, "d"), "d");
}

TEST(DownloadListenerProtocol, ReadsTheStoredSettingsAnewForEveryRequest)
{
    ScopedTemporaryHome home;
    Db::init();

    ListenerHarness harness;
    auto options = harness.options(DownloadListener::defaultPort, harness.keys);
    options.readSetting = nullptr; // the settings store
    harness.listener = std::make_unique<DownloadListener>(options);
    harness.listener->messageListeners.add(&harness.window);
    harness.keys->setHeldKeys(HeldModifierKeys::command); // the default bypass key

    // The defaults: intercept everything unless the bypass key is held.
    EXPECT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl))), notTakenReply);

    Db::getInstance()->setSetting("intercept_mode", static_cast<long long>(Settings::neverIntercept));
    EXPECT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl))), takenReply);

    Db::getInstance()->setSetting("intercept_key", static_cast<long long>(Settings::altKey));
    EXPECT_EQ(harness.handle(makeRequest(oneLinkBody(fileUrl))), notTakenReply);

    harness.listener.reset();
    Db::deleteInstance();
}
