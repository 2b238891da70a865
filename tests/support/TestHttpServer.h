#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib
{
class Server;
struct Request;
struct Response;
class DataSink;
}

// An HTTP server for tests, in process, on a loopback address and an ephemeral port. It serves
// files whose bytes follow BytePattern, given texts, redirects and bare statuses, and can be told
// to misbehave per file the way real servers do. Every request is logged. Each connection carries one request
// and runs on a thread of its own; stop() (also run by the destructor) wakes stalled and
// trickling responses, so it returns promptly.
class TestHttpServer
{
public:
    // How a file tells clients that it takes byte ranges.
    enum class RangeAdvert
    {
        acceptRangesBytes,             // "Accept-Ranges: bytes"
        accessControlAllowHeadersOnly, // only "Access-Control-Allow-Headers: Content-Type,Range"
        acceptRangesNone,              // "Accept-Ranges: none"
        nothing                        // no header at all
    };

    struct File
    {
        int64_t size = 0;
        std::string contentType = "application/octet-stream";
        RangeAdvert advertise = RangeAdvert::acceptRangesBytes;
        // false: a ranged request gets 200 and the whole body, whatever is advertised.
        bool honourRanges = true;
        // Transfer-Encoding: chunked without any Content-Length.
        bool chunked = false;
        // Content-Length sent in place of the true one (-1: the true one; unused when chunked).
        // A larger value ends the body early by closing the connection; a smaller one sends only
        // that many bytes.
        int64_t announcedLength = -1;
        // Closes the connection after this many body bytes of each response (-1: never).
        int64_t closeAfterBytes = -1;
        // Stops sending after this many body bytes of each response (-1: never) for
        // stallMilliseconds, or, with -1, until the client goes away or the server stops.
        int64_t stallAfterBytes = -1;
        int64_t stallMilliseconds = -1;
        // Sends the body at about this rate (-1: as fast as the connection takes it).
        int64_t bytesPerSecond = -1;
        // The n-th ranged request for this file (1-based, counted from serveFile; 0: none) is
        // answered with failStatus and no body.
        int failRangedRequest = 0;
        int failStatus = 503;
        // "user:password": requests without this Basic authorisation get 401.
        std::string requiredCredentials;
        // Further response headers, e.g. {"Content-Disposition", "attachment; filename=a.zip"}.
        std::vector<std::pair<std::string, std::string>> headers;
    };

    // A fixed body, e.g. a JSON document or an HTML page.
    struct Text
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        // Transfer-Encoding: chunked without any Content-Length.
        bool chunked = false;
        // Keeps the response back, before any header is sent, until releaseHeldResponses() or
        // stop(): a client sees a server that accepted the connection and does not answer.
        bool held = false;
    };

    struct Request
    {
        std::string method;
        std::string path;
        std::string query; // the part of the target after "?", as sent
        std::string range;
        std::string cookie;
        std::string referer;
        std::string host;
        std::string authorization;
        std::string userAgent;
        int openConnections = 0; // connections open when the request arrived, its own included
    };

    // Listens on address (any loopback address, e.g. "127.0.0.2") on an ephemeral port.
    // Throws std::runtime_error when it cannot.
    explicit TestHttpServer(const std::string& address = "127.0.0.1");
    ~TestHttpServer();

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Serves path from now on; replaces whatever path served before and restarts its counts.
    void serveFile(const std::string& path, File file);
    void serveRedirect(const std::string& path, const std::string& location, int status = 302);
    // A short text body with the status; 401 also carries a Basic challenge.
    void serveStatus(const std::string& path, int status);
    void serveText(const std::string& path, Text text);
    // Lets every held text response go, now and from then on.
    void releaseHeldResponses();

    const std::string& getAddress() const { return address; }
    int getPort() const { return port; }
    // "http://<address>:<port>" + path
    std::string url(const std::string& path) const;

    std::vector<Request> getRequests() const;
    std::vector<Request> getRequestsFor(const std::string& path) const;
    int getMaxConcurrentConnections() const;
    int getOpenConnections() const;
    void clearLog();

    // Stops listening, ends every response in progress and waits for every connection.
    void stop();

private:
    struct Route
    {
        enum class Kind { file, redirect, status, text };
        Kind kind = Kind::status;
        File file;
        Text text;
        std::string location;
        int status = 404;
        int rangedRequests = 0;
    };

    void setRoute(const std::string& path, Route route);
    void logRequest(const httplib::Request& request);
    void handle(const httplib::Request& request, httplib::Response& response);
    void serveFileResponse(const httplib::Request& request, httplib::Response& response,
                           const File& file, int rangedRequestNumber);
    bool streamBody(httplib::DataSink& sink, const File& file, int64_t offset, int64_t count,
                    bool closeAtEnd, int remotePort);
    void stall(const File& file, int remotePort);
    // Waits up to milliseconds; false once the server is stopping.
    bool pause(int64_t milliseconds);
    void connectionOpened();
    void connectionClosed();

    std::string address;
    int port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;

    mutable std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    bool heldReleased = false;
    std::map<std::string, Route> routes;
    std::vector<Request> log;
    int openConnections = 0;
    int maxConcurrentConnections = 0;
};
