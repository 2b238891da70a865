#include <gtest/gtest.h>

#include "LocalHttpServer.h"
#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace
{
const std::string takenReply = "HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\n{\"Success\":true,\"Data\":null}";

// Generous bound for things that should happen at once; only reached when something is wrong, so
// it may be long enough for a sanitized build on a loaded machine.
constexpr auto patience = 60000ms;

std::string post(const std::string& body, const std::string& extraHeaders = {})
{
    return "POST /any/path HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders
         + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Deadlines are long unless a test is about them, so a loaded machine cannot close connections
// behind a test's back; stopping the server never waits for them.
LocalHttpServer::Config testConfig()
{
    LocalHttpServer::Config config;
    config.port = 0;
    config.requestHeadTimeout = 10s;
    config.bodyIdleTimeout = 10s;
    config.bodyTimeout = 10s;
    config.contentTimeout = 10s;
    return config;
}

/** A server listening on an ephemeral port, its loop on a thread of its own, recording what it sees. */
class RunningServer
{
public:
    using Reply = std::function<std::string(const HttpRequest&)>;

    explicit RunningServer(LocalHttpServer::Config config = testConfig(),
                           Reply replyWith = [](const HttpRequest&) { return takenReply; })
        : reply(std::move(replyWith))
    {
        server = std::make_unique<LocalHttpServer>(
            config,
            [this](const HttpRequest& request, std::string& rawReply) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    requests.push_back(request);
                }
                rawReply = reply(request);
            },
            [this](const std::string& message) {
                std::lock_guard<std::mutex> lock(mutex);
                refusals.push_back(message);
            });
        server->listen();
        loop = std::thread([this] { server->run(); });
    }

    ~RunningServer() { stopAndJoin(); }

    void stopAndJoin()
    {
        if (server)
            server->stop();
        if (loop.joinable())
            loop.join();
    }

    LocalHttpServer& get() { return *server; }
    std::uint16_t port() const { return server->getPort(); }

    std::unique_ptr<LoopbackClient> connect() { return std::make_unique<LoopbackClient>("127.0.0.1", port()); }

    std::vector<HttpRequest> seenRequests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    std::string allRefusals()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string joined;
        for (const auto& refusal : refusals)
            joined += refusal + "\n";
        return joined;
    }

    void destroy()
    {
        stopAndJoin();
        server.reset();
    }

private:
    Reply reply;
    std::unique_ptr<LocalHttpServer> server;
    std::thread loop;
    std::mutex mutex;
    std::vector<HttpRequest> requests;
    std::vector<std::string> refusals;
};

void expectClosedWithoutReply(LoopbackClient& client, std::chrono::milliseconds within = patience)
{
    const auto received = client.receiveUntilClosed(within);
    EXPECT_TRUE(received.closed);
    EXPECT_EQ(received.bytes, "");
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}
} // namespace

TEST(LocalHttpServer, PostReachesHandlerAndClientGetsTheExactRawReply)
{
    RunningServer server;
    auto client = server.connect();
    ASSERT_TRUE(client->isConnected());

    ASSERT_TRUE(client->send("POST /some/path?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Thing: a b\r\n"
                             "Content-Length: 11\r\n\r\nhello world"));

    const auto received = client->receive(takenReply.size(), patience);
    EXPECT_EQ(received.bytes, takenReply);
    EXPECT_FALSE(received.closed);
    const auto after = client->receive(1, 300ms);
    EXPECT_EQ(after.bytes, "") << "nothing follows the reply";
    EXPECT_FALSE(after.closed);

    const auto requests = server.seenRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/some/path");
    ASSERT_NE(requests[0].findHeader("x-thing"), nullptr);
    EXPECT_EQ(*requests[0].findHeader("x-thing"), "a b");
    EXPECT_EQ(requests[0].body, "hello world");
}

TEST(LocalHttpServer, KeepAliveConnectionCarriesFurtherRequests)
{
    RunningServer server(testConfig(), [](const HttpRequest& request) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(request.body.size()) + "\r\n\r\n" + request.body;
    });
    auto client = server.connect();

    ASSERT_TRUE(client->send(post("first")));
    const std::string firstReply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst";
    EXPECT_EQ(client->receive(firstReply.size(), patience).bytes, firstReply);

    ASSERT_TRUE(client->send(post("second")));
    const std::string secondReply = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond";
    EXPECT_EQ(client->receive(secondReply.size(), patience).bytes, secondReply);

    // Pipelined: both requests in one write are answered in order.
    ASSERT_TRUE(client->send(post("third") + post("fourth")));
    const std::string pipelinedReplies = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nthird"
                                         "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nfourth";
    EXPECT_EQ(client->receive(pipelinedReplies.size(), patience).bytes, pipelinedReplies);
}

// A program started from kel must not inherit the listening socket or a connection: it would
// keep the port after kel ended.
TEST(LocalHttpServer, ItsSocketsCloseOnExec)
{
    RunningServer server;
    auto client = server.connect();
    ASSERT_TRUE(client->send(post("x")));
    ASSERT_EQ(client->receive(takenReply.size(), patience).bytes, takenReply) << "the connection was accepted";

    int serverSockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in address {};
        socklen_t length = sizeof(address);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET
            || ntohs(address.sin_port) != server.port())
            continue;
        ++serverSockets;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
    }
    EXPECT_EQ(serverSockets, 2) << "the listening socket and the accepted connection";
}

TEST(LocalHttpServer, ConnectionClosesAfterReplyWhenRequestAsks)
{
    RunningServer server;
    for (const std::string request : { "POST / HTTP/1.0\r\nContent-Length: 0\r\n\r\n",
                                       "POST / HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n" })
    {
        auto client = server.connect();
        ASSERT_TRUE(client->send(request));
        const auto received = client->receiveUntilClosed(patience);
        EXPECT_EQ(received.bytes, takenReply);
        EXPECT_TRUE(received.closed);
    }
}

TEST(LocalHttpServer, OtherMethodsGetNoReplyAndTheConnectionCloses)
{
    RunningServer server;
    for (const std::string method : { "GET", "OPTIONS", "PUT", "HEAD" })
    {
        SCOPED_TRACE(method);
        auto client = server.connect();
        ASSERT_TRUE(client->send(method + " / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        expectClosedWithoutReply(*client);
    }
    EXPECT_TRUE(server.seenRequests().empty());
    EXPECT_NE(server.allRefusals().find("no handler for method GET"), std::string::npos);
}

TEST(LocalHttpServer, HandlerThatWritesNothingOrThrowsClosesOnlyThatConnection)
{
    RunningServer server(testConfig(), [](const HttpRequest& request) -> std::string {
        if (request.body == "throw")
            throw std::runtime_error("bad body");
        if (request.body == "silent")
            return {};
        return takenReply;
    });

    for (const std::string body : { "throw", "silent" })
    {
        auto client = server.connect();
        ASSERT_TRUE(client->send(post(body)));
        expectClosedWithoutReply(*client);
    }
    EXPECT_NE(server.allRefusals().find("bad body"), std::string::npos);

    auto healthy = server.connect();
    ASSERT_TRUE(healthy->send(post("fine")));
    EXPECT_EQ(healthy->receive(takenReply.size(), patience).bytes, takenReply);
}

TEST(LocalHttpServer, ListensOnTheConfiguredAddressOnly)
{
    RunningServer server;
    LoopbackClient otherLoopback("127.0.0.2", server.port());
    EXPECT_FALSE(otherLoopback.isConnected());
    EXPECT_EQ(otherLoopback.getConnectError(), ECONNREFUSED);

    EXPECT_TRUE(LoopbackClient("127.0.0.1", server.port()).isConnected());
}

TEST(LocalHttpServer, PortInUseIsReportedWithTheSystemMessage)
{
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);

    auto config = testConfig();
    config.port = ntohs(address.sin_port);
    LocalHttpServer server(config, [](const HttpRequest&, std::string&) {});

    try
    {
        server.start();
        ADD_FAILURE() << "start() returned although the port is taken";
    }
    catch (const std::system_error& e)
    {
        EXPECT_EQ(e.code().value(), EADDRINUSE);
        EXPECT_NE(std::string(e.what()).find(std::strerror(EADDRINUSE)), std::string::npos) << e.what();
    }
    EXPECT_EQ(server.getPort(), 0);
    ::close(holder);
}

TEST(LocalHttpServer, OversizedHeadClosesWithoutReply)
{
    RunningServer server;
    auto client = server.connect();
    client->send("POST / HTTP/1.1\r\nX-Padding: " + std::string(17 * 1024, 'p') + "\r\n\r\n");

    expectClosedWithoutReply(*client);
    EXPECT_TRUE(server.seenRequests().empty());
    EXPECT_NE(server.allRefusals().find("request head larger than 16384 bytes"), std::string::npos);
}

TEST(LocalHttpServer, OversizedBodyClosesWithoutWaitingForIt)
{
    RunningServer server;

    // Only the head is sent: the declared length alone gets the connection closed.
    auto declared = server.connect();
    ASSERT_TRUE(declared->send("POST / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n"));
    expectClosedWithoutReply(*declared);

    auto chunked = server.connect();
    ASSERT_TRUE(chunked->send("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = std::string("10000\r\n") + std::string(0x10000, 'x') + "\r\n";
    for (int i = 0; i < 17 && chunked->send(chunk); ++i) {}
    expectClosedWithoutReply(*chunked);

    EXPECT_TRUE(server.seenRequests().empty());
    EXPECT_NE(server.allRefusals().find("request body larger than 1048576 bytes"), std::string::npos);

    auto atTheCap = server.connect();
    ASSERT_TRUE(atTheCap->send(post(std::string(1024 * 1024, 'y'))));
    EXPECT_EQ(atTheCap->receive(takenReply.size(), patience).bytes, takenReply);
}

TEST(LocalHttpServer, SlowClientIsCutAtTheHeadDeadlineWithoutBlockingOthers)
{
    auto config = testConfig();
    config.requestHeadTimeout = 1500ms;
    RunningServer server(config);

    const auto start = std::chrono::steady_clock::now();
    auto slow = server.connect();
    ASSERT_TRUE(slow->send("POST / HTTP/1.1\r\n"));

    auto next = server.connect();
    ASSERT_TRUE(next->send(post("quick")));
    EXPECT_EQ(next->receive(takenReply.size(), patience).bytes, takenReply);
    EXPECT_FALSE(slow->receive(1, 0ms).closed) << "the next client was served only after the slow one was cut";

    // Dripping a byte now and then does not extend the deadline for the whole head.
    bool cut = false;
    while (! cut && since(start) < patience)
    {
        cut = ! slow->send("X") || slow->receive(1, 50ms).closed;
    }
    EXPECT_TRUE(cut);
    EXPECT_GE(since(start), config.requestHeadTimeout - 50ms);
    EXPECT_NE(server.allRefusals().find("request head not complete within 1500 ms"), std::string::npos);
}

TEST(LocalHttpServer, IdleConnectionIsClosedQuietlyAtTheHeadDeadline)
{
    auto config = testConfig();
    config.requestHeadTimeout = 200ms;
    RunningServer server(config);
    auto idle = server.connect();
    ASSERT_TRUE(idle->send(post("one")));
    EXPECT_EQ(idle->receive(takenReply.size(), patience).bytes, takenReply);

    expectClosedWithoutReply(*idle);
    EXPECT_EQ(server.allRefusals(), "");
}

TEST(LocalHttpServer, ABodyThatPausesOrTricklesIsCut)
{
    struct Case { const char* what; std::chrono::milliseconds idle, whole, drip; const char* refusal; };
    const Case cases[] = {
        { "pausing", 200ms, 10s, 0ms, "no request body bytes within 200 ms" },
        { "trickling", 300ms, 800ms, 50ms, "request body not complete within 800 ms" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto config = testConfig();
        config.bodyIdleTimeout = c.idle;
        config.bodyTimeout = c.whole;
        RunningServer server(config);
        auto client = server.connect();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(client->send("POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\nabc"));

        bool cut = false;
        while (! cut && since(start) < patience)
            cut = (c.drip > 0ms && ! client->send("x")) || client->receive(1, c.drip > 0ms ? c.drip : 50ms).closed;
        EXPECT_TRUE(cut);
        EXPECT_GE(since(start), std::min(c.idle, c.whole) - 50ms);
        EXPECT_NE(server.allRefusals().find(c.refusal), std::string::npos) << server.allRefusals();
        EXPECT_TRUE(server.seenRequests().empty());
    }
}

TEST(LocalHttpServer, SlowBodyClientsAtTheCapDoNotLockOutAPromptRequest)
{
    // The product's own deadlines: nothing here may wait for them.
    auto config = LocalHttpServer::Config();
    config.port = 0;
    RunningServer server(config);

    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (std::size_t i = 0; i < config.maxConnections; ++i)
    {
        slow.push_back(server.connect());
        ASSERT_TRUE(slow.back()->send("POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\nx"));
    }
    std::this_thread::sleep_for(50ms); // let the server take them all in

    for (int round = 0; round < 3; ++round)
    {
        auto prompt = server.connect();
        ASSERT_TRUE(prompt->send(post("quick", "Connection: close\r\n")));
        EXPECT_EQ(prompt->receive(takenReply.size(), patience).bytes, takenReply) << "round " << round;
    }
    EXPECT_EQ(server.seenRequests().size(), 3u);

    // The clients that waited longest made room; the newest is still connected.
    EXPECT_TRUE(slow.front()->receive(1, patience).closed) << "the first client had waited longest";
    EXPECT_FALSE(slow.back()->receive(1, 50ms).closed);
    EXPECT_NE(server.allRefusals().find("Closing the connection that waited longest for its request"), std::string::npos);
}

TEST(LocalHttpServer, AtTheCapTheLongestWaitingConnectionMakesRoom)
{
    auto config = testConfig();
    config.maxConnections = 2;
    RunningServer server(config);

    auto first = server.connect();
    ASSERT_TRUE(first->send("POST / HTTP/1.1\r\nHo"));
    std::this_thread::sleep_for(20ms);
    auto second = server.connect();
    ASSERT_TRUE(second->send(post("2")));
    EXPECT_EQ(second->receive(takenReply.size(), patience).bytes, takenReply);

    // second waits for its next request only since its reply, so first has waited longer.
    auto third = server.connect();
    ASSERT_TRUE(third->send(post("3")));
    EXPECT_EQ(third->receive(takenReply.size(), patience).bytes, takenReply);
    expectClosedWithoutReply(*first);
    ASSERT_TRUE(second->send(post("again")));
    EXPECT_EQ(second->receive(takenReply.size(), patience).bytes, takenReply);
}

TEST(LocalHttpServer, AtTheCapANewConnectionIsClosedWhenEveryOtherIsBeingAnswered)
{
    // A reply far larger than the socket buffers, to a client that does not read it, keeps that
    // connection busy answering.
    auto config = testConfig();
    config.maxConnections = 1;
    config.contentTimeout = 600s; // the reply stays unfinished for the whole test, however slow the machine
    const std::string largeReply = "HTTP/1.1 200 OK\r\nContent-Length: 33554432\r\n\r\n" + std::string(32 << 20, 'r');
    RunningServer server(config, [&largeReply](const HttpRequest&) { return largeReply; });

    auto busy = server.connect();
    ASSERT_TRUE(busy->send(post("big")));
    ASSERT_EQ(busy->receive(1, patience).bytes, "H") << "the reply has started";

    auto refused = server.connect();
    expectClosedWithoutReply(*refused);
    EXPECT_NE(server.allRefusals().find("Refusing connection: 1 connections already open"), std::string::npos);
    const auto more = busy->receive(1, patience);
    EXPECT_EQ(more.bytes.size(), 1u) << "the connection being answered stays";
    EXPECT_FALSE(more.closed);
}

TEST(LocalHttpServer, StopClosesEveryConnectionAndReturnsPromptly)
{
    // Deadlines far beyond any stop, so a stop that waited for them cannot pass for a slow machine.
    auto config = testConfig();
    config.requestHeadTimeout = config.bodyIdleTimeout = config.bodyTimeout = config.contentTimeout = 600s;
    auto server = std::make_unique<RunningServer>(config);

    auto idleKeepAlive = server->connect();
    ASSERT_TRUE(idleKeepAlive->send(post("one")));
    ASSERT_EQ(idleKeepAlive->receive(takenReply.size(), patience).bytes, takenReply);
    auto silent = server->connect();
    auto halfHead = server->connect();
    ASSERT_TRUE(halfHead->send("POST / HTTP/1.1\r\nHo"));
    auto halfBody = server->connect();
    ASSERT_TRUE(halfBody->send("POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc"));
    std::this_thread::sleep_for(50ms); // let the server take in what was sent

    // Destroyed from this thread while its loop runs on another: stop and join come first.
    const auto start = std::chrono::steady_clock::now();
    server->destroy();
    EXPECT_LT(since(start), config.requestHeadTimeout / 2);

    for (auto* client : { idleKeepAlive.get(), silent.get(), halfHead.get(), halfBody.get() })
        expectClosedWithoutReply(*client);
}

TEST(LocalHttpServer, StopBeforeStartMakesStartReturnAtOnce)
{
    LocalHttpServer server(testConfig(), [](const HttpRequest&, std::string&) {});
    server.stop();
    server.stop(); // a second stop is harmless

    auto loop = std::async(std::launch::async, [&server] { server.start(); });
    const bool returned = loop.wait_for(patience) == std::future_status::ready;
    EXPECT_TRUE(returned) << "start ran on after the stop";
    if (! returned)
        server.stop(); // lets the loop end, so the test fails rather than hangs
    loop.wait();
    EXPECT_EQ(server.getPort(), 0) << "a stopped server must not bind";
}

TEST(LocalHttpServer, StopRacingTheStartOfTheLoopStillEndsIt)
{
    for (int round = 0; round < 20; ++round)
    {
        LocalHttpServer server(testConfig(), [](const HttpRequest&, std::string&) {});
        std::thread loop([&server] { server.start(); });
        server.stop();
        loop.join(); // hangs here if a stop could be lost
    }
}

TEST(LocalHttpServer, AReplyGivenLaterHoldsUpNoOtherRequest)
{
    RunningServer* running = nullptr;
    std::mutex heldMutex;
    std::vector<LocalHttpServer::LaterReply> held;
    const auto heldCount = [&] {
        std::lock_guard<std::mutex> lock(heldMutex);
        return held.size();
    };
    RunningServer server(testConfig(), [&](const HttpRequest& request) -> std::string {
        if (request.body != "later")
            return takenReply;
        std::lock_guard<std::mutex> lock(heldMutex);
        held.push_back(running->get().replyLater());
        return "not sent";
    });
    running = &server;

    auto waiting = server.connect();
    ASSERT_TRUE(waiting->send(post("later")));
    const auto start = std::chrono::steady_clock::now();
    while (heldCount() == 0 && since(start) < patience)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(heldCount(), 1u);

    // The next request is served while the first waits for its reply.
    auto prompt = server.connect();
    ASSERT_TRUE(prompt->send(post("now")));
    EXPECT_EQ(prompt->receive(takenReply.size(), patience).bytes, takenReply);
    EXPECT_EQ(waiting->receive(1, 100ms).bytes, "") << "what the handler wrote is not sent";

    // Given from another thread, the reply arrives, and the connection carries the next request.
    const std::string laterReply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    std::thread([&] { held[0](laterReply); }).join();
    EXPECT_EQ(waiting->receive(laterReply.size(), patience).bytes, laterReply);
    ASSERT_TRUE(waiting->send(post("now")));
    EXPECT_EQ(waiting->receive(takenReply.size(), patience).bytes, takenReply);

    // An empty later reply closes its connection; one given after the server is gone does nothing.
    ASSERT_TRUE(waiting->send(post("later")));
    while (heldCount() == 1 && since(start) < patience)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(heldCount(), 2u);
    held[1]({});
    expectClosedWithoutReply(*waiting);
    server.destroy();
    held[1](laterReply);
}
