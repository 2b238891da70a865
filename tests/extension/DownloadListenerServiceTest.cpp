// The browser listener as a running service: its thread, its socket and its shut-down, seen by a
// raw loopback client.
#include <gtest/gtest.h>

#include "ListenerTestKit.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace listenertest;

namespace
{
std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A stop that waited for anything but the thread's own end would run into the bound after which
// the listener reports a slow stop; the bound, not a guess at the machine's speed, tells prompt
// from stuck.
const auto stopBound = DownloadListener::Options().stopWarningAfter;
const std::string slowStopLine = "did not stop within";

// A listening socket on 127.0.0.1 that holds a port for the length of a test.
class OccupiedPort
{
public:
    OccupiedPort()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 1) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }

    ~OccupiedPort()
    {
        if (fd >= 0)
            ::close(fd);
    }

    std::uint16_t port = 0;

private:
    int fd = -1;
};

// A running listener on a port the system chooses.
struct RunningListener : ListenerHarness
{
    explicit RunningListener(std::shared_ptr<HeldModifierKeys> heldKeys = nullptr)
        : ListenerHarness(0, std::move(heldKeys))
    {
        listener->startThread();
        listening = listener->waitUntilListening(static_cast<int>(patience.count()));
        port = listener->getListeningPort();
    }

    std::unique_ptr<LoopbackClient> connect() { return std::make_unique<LoopbackClient>("127.0.0.1", port); }

    bool listening = false;
    std::uint16_t port = 0;
};

// Held-key source whose query blocks until released, to keep a request inside the handler.
class BlockingHeldModifierKeys : public HeldModifierKeys
{
public:
    int getHeldKeys() override
    {
        entered.signal();
        released.wait(static_cast<int>(patience.count()));
        return 0;
    }

    juce::WaitableEvent entered, released;
};
} // namespace

TEST(DownloadListenerService, RunsOnItsOwnThreadAndRepliesWithTheExactBytes)
{
    RunningListener service;
    ASSERT_TRUE(service.listening);
    EXPECT_EQ(service.listener->getThreadName(), "KEL_DownloadListener");
    EXPECT_TRUE(service.log.contains("Attempting to listen on 127.0.0.1:0")); // the port given, 0 here

    // A client that sends half a head holds nothing up.
    auto slowClient = service.connect();
    ASSERT_TRUE(slowClient->send("POST / HTTP/1.1\r\nHost: 127.0.0.1"));

    auto client = service.connect();
    ASSERT_TRUE(client->isConnected());
    const auto body = oneLinkBody("https://example.com/a.zip");
    auto received = exchange(*client, rawPost(service.port, body), takenReply.size(), patience);
    EXPECT_EQ(received.bytes, takenReply);
    EXPECT_FALSE(received.closed);
    EXPECT_EQ(client->receive(1, 300ms).bytes, "") << "nothing follows the reply";

    service.window.deliverPending();
    ASSERT_EQ(service.window.requests.size(), 1u);
    EXPECT_EQ(service.window.requests[0].links[0].url, "https://example.com/a.zip");

    // The same connection carries the next request; this one is not taken.
    service.settings.set("intercept_mode", "2");
    received = exchange(*client, rawPost(service.port, body, "Origin: moz-extension://abc\r\n"),
                        notTakenReply.size(), patience);
    EXPECT_EQ(received.bytes, notTakenReply);
    EXPECT_EQ(client->receive(1, 300ms).bytes, "") << "nothing follows the reply";
}

TEST(DownloadListenerService, TheExtensionIsAnsweredWhileSlowBodyClientsFillEverySlot)
{
    RunningListener service;
    ASSERT_TRUE(service.listening);

    // Each announces a body and sends one byte of it, then nothing.
    std::vector<std::unique_ptr<LoopbackClient>> trickling;
    for (int i = 0; i < 128; ++i)
    {
        trickling.push_back(service.connect());
        ASSERT_TRUE(trickling.back()->send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 500\r\n\r\n{"));
    }
    std::this_thread::sleep_for(50ms); // let the listener take them all in

    auto extension = service.connect();
    const auto received = exchange(*extension, rawPost(service.port, oneLinkBody("https://example.com/a.zip")),
                                   takenReply.size(), patience);
    EXPECT_EQ(received.bytes, takenReply);
    service.window.deliverPending();
    EXPECT_EQ(service.window.requests.size(), 1u);
}

TEST(DownloadListenerService, PostToAnyPathIsHandledOtherMethodsGetNoReply)
{
    RunningListener service;
    ASSERT_TRUE(service.listening);

    auto client = service.connect();
    const auto post = "POST /deep/path/x?y=1 HTTP/1.1\r\nHost: localhost:" + std::to_string(service.port)
                    + "\r\nContent-Length: 2\r\n\r\n{}";
    EXPECT_EQ(exchange(*client, post, notTakenReply.size()).bytes, notTakenReply);

    for (const std::string method : { "GET", "PUT", "OPTIONS" })
    {
        SCOPED_TRACE(method);
        service.log.clear();
        auto other = service.connect();
        const auto received = exchange(*other, method + " / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port)
                                                   + "\r\nContent-Length: 0\r\n\r\n",
                                       1000000, patience);
        EXPECT_TRUE(received.closed);
        EXPECT_EQ(received.bytes, "");
        EXPECT_FALSE(service.log.contains("Intercept"));
    }
}

TEST(DownloadListenerService, ListensOnTheLoopbackAddressOnly)
{
    RunningListener service;
    ASSERT_TRUE(service.listening);

    LoopbackClient otherAddress("127.0.0.2", service.port);
    EXPECT_FALSE(otherAddress.isConnected());
    EXPECT_EQ(otherAddress.getConnectError(), ECONNREFUSED);
}

TEST(DownloadListenerService, PortInUseEndsTheThreadWithTheErrorInTheLog)
{
    OccupiedPort occupied;
    ASSERT_NE(occupied.port, 0);

    ListenerHarness harness(occupied.port);
    harness.listener->startThread();
    const bool listening = harness.listener->waitUntilListening(static_cast<int>(patience.count()));
    const bool ended = harness.listener->waitForThreadToExit(static_cast<int>(patience.count()));

    EXPECT_FALSE(listening);
    EXPECT_TRUE(ended);
    const auto port = std::to_string(occupied.port);
    EXPECT_TRUE(harness.log.contains("Attempting to listen on 127.0.0.1:" + port));
    // The log viewer shows why the browser extension gets no answer.
    bool explained = false;
    for (const auto& line : harness.log.lines())
        explained = explained
                 || (line.find("Unable to listen on 127.0.0.1:" + port + ": ") == 0 && line.find("in use") != std::string::npos);
    EXPECT_TRUE(explained);
}

TEST(DownloadListenerService, OversizedRequestsAreClosedUnread)
{
    RunningListener service;
    ASSERT_TRUE(service.listening);

    const std::string hugeHeader = "X-Filler: " + std::string(20 * 1024, 'a') + "\r\n";
    auto headClient = service.connect();
    auto received = exchange(*headClient, rawPost(service.port, "{}", hugeHeader), 1000000);
    EXPECT_TRUE(received.closed);
    EXPECT_EQ(received.bytes, "");

    // Refused on the announced length: the body is never sent, let alone buffered.
    auto bodyClient = service.connect();
    received = exchange(*bodyClient,
                        "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port)
                            + "\r\nContent-Length: 2000000\r\n\r\n{\"links\":",
                        1000000);
    EXPECT_TRUE(received.closed);
    EXPECT_EQ(received.bytes, "");

    EXPECT_FALSE(service.log.contains("Intercept"));
}

TEST(DownloadListenerService, DestructionIsPromptWithConnectionsOpen)
{
    auto service = std::make_unique<RunningListener>();
    ASSERT_TRUE(service->listening);

    auto idle = service->connect();
    auto halfSent = service->connect();
    ASSERT_TRUE(halfSent->send("POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service->port)
                               + "\r\nContent-Length: 100\r\n\r\n{\"li"));
    auto keptAlive = service->connect();
    ASSERT_EQ(exchange(*keptAlive, rawPost(service->port, oneLinkBody("https://a.example/x")), takenReply.size()).bytes,
              takenReply);

    // A taken request waits for the message-manager lock, which this thread does not grant
    // while it destroys the listener.
    service->log.clear();
    auto waiting = service->connect();
    ASSERT_TRUE(waiting->send(rawPost(service->port, oneLinkBody("https://a.example/y"))));
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (! service->log.contains("Intercepting download") && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(service->log.contains("Intercepting download"));

    const auto start = std::chrono::steady_clock::now();
    service->listener.reset();
    EXPECT_LT(since(start), stopBound);
    EXPECT_FALSE(service->log.contains(slowStopLine));

    for (auto* client : { idle.get(), halfSent.get(), keptAlive.get() })
        EXPECT_TRUE(client->receiveUntilClosed(patience).closed);
    EXPECT_NE(waiting->receiveUntilClosed(patience).bytes, takenReply);
}

TEST(DownloadListenerService, DestructionBeforeOrRightAfterTheStartIsPrompt)
{
    {
        ListenerHarness neverStarted(0);
        const auto start = std::chrono::steady_clock::now();
        neverStarted.listener.reset();
        EXPECT_LT(since(start), stopBound);
        EXPECT_FALSE(neverStarted.log.contains(slowStopLine));
    }
    {
        ListenerHarness justStarted(0);
        justStarted.listener->startThread();
        const auto start = std::chrono::steady_clock::now();
        justStarted.listener.reset();
        EXPECT_LT(since(start), stopBound);
        EXPECT_FALSE(justStarted.log.contains(slowStopLine));
    }
}

TEST(DownloadListenerService, StopThatOutlastsItsBoundIsLoggedAndStillAwaited)
{
    auto keys = std::make_shared<BlockingHeldModifierKeys>();
    ListenerHarness harness(0, keys);
    auto options = harness.options(0, keys);
    options.stopWarningAfter = 50ms;
    harness.listener = std::make_unique<DownloadListener>(options);
    harness.listener->startThread();
    ASSERT_TRUE(harness.listener->waitUntilListening(static_cast<int>(patience.count())));

    LoopbackClient client("127.0.0.1", harness.listener->getListeningPort());
    ASSERT_TRUE(client.send(rawPost(harness.listener->getListeningPort(), oneLinkBody("https://a.example/x"))));
    ASSERT_TRUE(keys->entered.wait(static_cast<int>(patience.count())));

    std::thread releaser([&keys] {
        std::this_thread::sleep_for(300ms);
        keys->released.signal();
    });
    const auto start = std::chrono::steady_clock::now();
    harness.listener.reset();
    const auto took = since(start);
    releaser.join();

    EXPECT_GE(took, 250ms); // it waited for the thread rather than leaving it running
    EXPECT_TRUE(harness.log.contains("Extension service did not stop within 50 ms"));
}

TEST(DownloadListenerService, TheServiceInstanceListensOnTheFixedPort)
{
    auto* service = DownloadListener::getInstance(); // created, not started
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->getListeningPort(), DownloadListener::defaultPort);
    EXPECT_EQ(DownloadListener::defaultPort, 35648);
    EXPECT_EQ(service->getThreadName(), "KEL_DownloadListener");
    EXPECT_FALSE(service->isThreadRunning());
    DownloadListener::deleteInstance();
    EXPECT_EQ(DownloadListener::getInstanceWithoutCreating(), nullptr);
}

// A window that takes a request's answer and never gives it, as one stuck in a long task would.
class SilentWindow : public juce::MessageListener
{
public:
    void handleMessage(const juce::Message& message) override
    {
        if (const auto* add = dynamic_cast<const AddDownloadMessage*>(&message))
            answers.push_back(const_cast<AddDownloadMessage*>(add)->takeAnswer());
    }

    std::vector<std::shared_ptr<BrowserAnswer>> answers;
};

TEST(DownloadListenerService, ALinkNobodyTakesUpInTimeIsLeftToTheBrowser)
{
    ListenerHarness harness(0);
    harness.settings.set("add_downloads_using_defaults", "1");
    auto options = harness.options(0, nullptr);
    options.storeTimeout = std::chrono::milliseconds(300);
    harness.listener = std::make_unique<DownloadListener>(options);
    SilentWindow window;
    harness.listener->messageListeners.add(&window);
    harness.listener->startThread();
    ASSERT_TRUE(harness.listener->waitUntilListening(static_cast<int>(patience.count())));

    LoopbackClient client("127.0.0.1", harness.listener->getListeningPort());
    const auto received = exchange(client, rawPost(harness.listener->getListeningPort(), oneLinkBody("https://a.example/f.zip")),
                                   notTakenReply.size(), std::chrono::seconds(30));
    EXPECT_EQ(received.bytes, notTakenReply);
    ASSERT_EQ(window.answers.size(), 1u);
    EXPECT_FALSE(window.answers[0]->claim()) << "the browser keeps the download, so the window must not take it too";
    harness.listener->messageListeners.removeAllInstancesOf(&window);
}
