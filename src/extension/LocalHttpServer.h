#pragma once

#include "HttpRequest.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class LocalHttpConnection;

/**
    A small HTTP/1.1 server for local clients. Its event loop and the request
    handler run on the one thread that calls start() (or run()); the handler is
    called for one request at a time, while the sockets of all connections are
    served asynchronously, so a slow client never holds up another one beyond
    the head deadline.

    The handler writes the whole raw reply, status line and headers included;
    leaving it empty (or throwing) closes the connection without a reply. A
    handler whose answer is not known yet takes a LaterReply (replyLater())
    instead and serves the next request at once; the connection waits for the
    reply under the reply deadline. A
    request whose method is not Config::handledMethod gets no reply and its
    connection is closed. After a reply, a keep-alive connection may carry the
    next request.

    Lifetime: stop() may be called from any thread at any time and is sticky: a
    stop before start() makes start() return at once. Destroy the server only
    after the thread running it has returned from start()/run().
*/
class LocalHttpServer
{
public:
    struct Config
    {
        std::string address = "127.0.0.1";
        std::uint16_t port = 0; // 0 lets the system choose; getPort() tells which
        std::chrono::milliseconds requestHeadTimeout { 5000 };  // from connection or last reply to a whole head
        // A body of at most maxBodyBytes comes from a local program at once; one that pauses
        // or trickles would hold a connection slot the browser extension may need.
        std::chrono::milliseconds bodyIdleTimeout { 5000 };     // longest pause between body bytes
        std::chrono::milliseconds bodyTimeout { 30000 };        // from the whole head to the whole body
        std::chrono::milliseconds contentTimeout { 300000 };    // to write the reply
        bool reuseAddress = true;
        std::size_t maxHeadBytes = 16 * 1024;
        std::size_t maxBodyBytes = 1024 * 1024;
        // At the cap, the connection that has waited longest for its request's head or body is
        // closed to make room; only when every connection is being answered is the new one
        // closed at once.
        std::size_t maxConnections = 128;
        std::string handledMethod = "POST";
    };

    using Handler = std::function<void(const HttpRequest& request, std::string& rawReply)>;

    /** Gives the reply of one request, from any thread, at most once; an empty one closes the
        connection. Does nothing once the connection closed or the server was destroyed. */
    using LaterReply = std::function<void(std::string rawReply)>;

    /** Told why a connection was closed without serving its request (oversized, malformed, too slow, ...). */
    using RefusalLog = std::function<void(const std::string& message)>;

    LocalHttpServer(Config config, Handler handler, RefusalLog refusalLog = {});
    ~LocalHttpServer();

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    /** listen() then run(). Throws std::system_error when the address cannot be bound. */
    void start();

    /** Opens, binds and listens. Does nothing once stop() was called. Throws std::system_error. */
    void listen();

    /** Runs the event loop on the calling thread until stop(). */
    void run();

    /** Closes the listening socket and every connection so the loop returns. Any thread. */
    void stop();

    /** The bound port, 0 before listen() succeeded. */
    std::uint16_t getPort() const { return boundPort.load(); }

    const Config& getConfig() const { return config; }

    /** Only from inside the handler: the request being handled is answered later, through the
        returned function; what the handler writes into rawReply is not sent. */
    LaterReply replyLater();

private:
    friend class LocalHttpConnection;

    void acceptNext();
    void acceptAfterPause();
    void onAccepted(const asio::error_code& error, asio::ip::tcp::socket socket);
    void closeEverything();
    bool makeRoom();

    /** Runs the handler; an empty result means the connection closes without a reply, and
        deferred that the handler took a LaterReply. */
    std::string handle(const HttpRequest& request, const std::shared_ptr<LocalHttpConnection>& connection,
                       bool& deferred);
    void forget(const std::shared_ptr<LocalHttpConnection>& connection);
    void reportRefusal(const std::string& message);

    Config config;
    Handler handler;
    RefusalLog refusalLog;

    // The connections and the acceptor hold sockets of this context: it is declared first
    // so that it is destroyed last.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer acceptRetryTimer;
    std::set<std::shared_ptr<LocalHttpConnection>> connections;

    // What a LaterReply needs of the loop; cut off when the server is destroyed.
    struct LoopAccess
    {
        std::mutex mutex;
        asio::io_context* io = nullptr;
    };
    std::shared_ptr<LoopAccess> loopAccess;
    // Set only while the handler runs.
    std::weak_ptr<LocalHttpConnection> serving;
    bool servingDeferred = false;

    std::atomic<bool> stopRequested { false };
    std::atomic<std::uint16_t> boundPort { 0 };
};
