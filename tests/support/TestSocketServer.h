#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// A bare TCP server for tests, on 127.0.0.1 and an ephemeral port, for peers that HTTP servers
// cannot play: a proxy that refuses CONNECT, a SOCKS5 proxy, a TLS handshake. Connections are
// taken one after another on one thread, each handed to the handler as a connected socket, which
// is closed when the handler returns. Reads on it time out after a few seconds, so a client that
// goes quiet never holds the server up. stop() (also run by the destructor) returns promptly.
class TestSocketServer
{
public:
    using Handler = std::function<void(int socket)>;

    // Throws std::runtime_error when it cannot listen.
    explicit TestSocketServer(Handler handler);
    ~TestSocketServer();

    TestSocketServer(const TestSocketServer&) = delete;
    TestSocketServer& operator=(const TestSocketServer&) = delete;

    int getPort() const { return port; }
    // "<scheme>://127.0.0.1:<port>"
    std::string url(const std::string& scheme) const;
    int getConnectionCount() const { return connections; }

    void stop();

    // Helpers for handlers.
    // Reads until a blank line ends a request's header (or the peer stops sending); the bytes read.
    static std::string readHeader(int socket);
    // Reads exactly count bytes; false when the peer closed or went quiet first.
    static bool readExactly(int socket, void* data, size_t count);
    static void writeAll(int socket, const std::string& bytes);

private:
    void acceptLoop();

    Handler handler;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    std::thread thread;
};
