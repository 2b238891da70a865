#include "TestHttpServer.h"

#include "BytePattern.h"
#include "TestConnectionQueue.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace
{
constexpr int64_t pieceSize = 64 * 1024;
constexpr int64_t tricklePiecesPerSecond = 20;
constexpr int64_t clientCheckMilliseconds = 20;

struct ByteRange
{
    int64_t first;
    int64_t last;
};

enum class RangeRequest { none, satisfiable, unsatisfiable };

// One "bytes=" range of a Range header against a body of size bytes. Several ranges or a
// malformed header count as no range, which a server may always answer with the whole body.
RangeRequest parseRange(const std::string& header, int64_t size, ByteRange& range)
{
    const std::string unit = "bytes=";
    if (header.compare(0, unit.size(), unit) != 0 || header.find(',') != std::string::npos)
        return RangeRequest::none;

    const auto spec = header.substr(unit.size());
    const auto dash = spec.find('-');
    if (dash == std::string::npos)
        return RangeRequest::none;

    const auto firstText = spec.substr(0, dash);
    const auto lastText = spec.substr(dash + 1);
    const auto isNumber = [](const std::string& text) {
        return !text.empty() && text.size() < 19 && std::all_of(text.begin(), text.end(), ::isdigit);
    };

    if (firstText.empty())
    {
        if (!isNumber(lastText))
            return RangeRequest::none;
        const auto suffix = std::stoll(lastText);
        if (suffix == 0 || size == 0)
            return RangeRequest::unsatisfiable;
        range = { std::max<int64_t>(0, size - suffix), size - 1 };
        return RangeRequest::satisfiable;
    }

    if (!isNumber(firstText) || (!lastText.empty() && !isNumber(lastText)))
        return RangeRequest::none;
    const auto first = std::stoll(firstText);
    const auto last = lastText.empty() ? size - 1 : std::min<int64_t>(std::stoll(lastText), size - 1);
    if (!lastText.empty() && std::stoll(lastText) < first)
        return RangeRequest::none;
    if (first >= size)
        return RangeRequest::unsatisfiable;
    range = { first, last };
    return RangeRequest::satisfiable;
}

std::string base64(const std::string& text)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3)
    {
        const auto n = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8) | uint8_t(text[i + 2]);
        encoded += { alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63] };
    }
    if (i + 1 == text.size())
    {
        const auto n = uint8_t(text[i]) << 16;
        encoded += { alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], '=', '=' };
    }
    else if (i + 2 == text.size())
    {
        const auto n = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8);
        encoded += { alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], '=' };
    }
    return encoded;
}

// cpp-httplib does not hand the connection's socket to a content provider, so a stalled response
// finds it among the process's descriptors by its two port numbers to learn whether the client
// has hung up.
std::optional<int> findConnectionSocket(int localPort, int remotePort)
{
    DIR* descriptors = opendir("/proc/self/fd");
    if (descriptors == nullptr)
        return std::nullopt;

    std::optional<int> found;
    while (const auto* entry = readdir(descriptors))
    {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == dirfd(descriptors))
            continue;

        sockaddr_in local {};
        sockaddr_in remote {};
        socklen_t localLength = sizeof(local);
        socklen_t remoteLength = sizeof(remote);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0
            || getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0
            || local.sin_family != AF_INET)
            continue;

        if (ntohs(local.sin_port) == localPort && ntohs(remote.sin_port) == remotePort)
        {
            found = fd;
            break;
        }
    }
    closedir(descriptors);
    return found;
}

bool hasHungUp(int fd)
{
    pollfd check { fd, POLLRDHUP, 0 };
    return poll(&check, 1, 0) > 0 && (check.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}
}

TestHttpServer::TestHttpServer(const std::string& listenAddress)
    : address(listenAddress), server(std::make_unique<httplib::Server>())
{
    server->new_task_queue = [this] {
        return new TestConnectionQueue([this] { connectionOpened(); }, [this] { connectionClosed(); });
    };
    // One request per connection: nothing waits in keep-alive when the server stops, and the
    // count of open connections is the count of requests in progress.
    server->set_keep_alive_max_count(1);
    server->set_keep_alive_timeout(1);
    server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        logRequest(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    });

    port = server->bind_to_any_port(address);
    if (port <= 0)
        throw std::runtime_error("the test HTTP server cannot listen on " + address);

    listener = std::thread([this] { server->listen_after_bind(); });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer()
{
    stop();
}

void TestHttpServer::stop()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();

    if (listener.joinable())
    {
        server->stop();
        listener.join();
    }
}

void TestHttpServer::serveFile(const std::string& path, File file)
{
    Route route;
    route.kind = Route::Kind::file;
    route.file = std::move(file);
    setRoute(path, std::move(route));
}

void TestHttpServer::serveRedirect(const std::string& path, const std::string& location, int status)
{
    Route route;
    route.kind = Route::Kind::redirect;
    route.location = location;
    route.status = status;
    setRoute(path, std::move(route));
}

void TestHttpServer::serveStatus(const std::string& path, int status)
{
    Route route;
    route.kind = Route::Kind::status;
    route.status = status;
    setRoute(path, std::move(route));
}

void TestHttpServer::serveText(const std::string& path, Text text)
{
    Route route;
    route.kind = Route::Kind::text;
    route.status = text.status;
    route.text = std::move(text);
    setRoute(path, std::move(route));
}

void TestHttpServer::releaseHeldResponses()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        heldReleased = true;
    }
    wake.notify_all();
}

void TestHttpServer::setRoute(const std::string& path, Route route)
{
    const std::lock_guard<std::mutex> guard(lock);
    routes[path] = std::move(route);
}

std::string TestHttpServer::url(const std::string& path) const
{
    return "http://" + address + ":" + std::to_string(port) + path;
}

std::vector<TestHttpServer::Request> TestHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return log;
}

std::vector<TestHttpServer::Request> TestHttpServer::getRequestsFor(const std::string& path) const
{
    std::vector<Request> matching;
    for (auto& request : getRequests())
        if (request.path == path)
            matching.push_back(std::move(request));
    return matching;
}

int TestHttpServer::getMaxConcurrentConnections() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return maxConcurrentConnections;
}

int TestHttpServer::getOpenConnections() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return openConnections;
}

void TestHttpServer::clearLog()
{
    const std::lock_guard<std::mutex> guard(lock);
    log.clear();
    maxConcurrentConnections = openConnections;
}

void TestHttpServer::connectionOpened()
{
    const std::lock_guard<std::mutex> guard(lock);
    ++openConnections;
    maxConcurrentConnections = std::max(maxConcurrentConnections, openConnections);
}

void TestHttpServer::connectionClosed()
{
    const std::lock_guard<std::mutex> guard(lock);
    --openConnections;
}

void TestHttpServer::logRequest(const httplib::Request& request)
{
    Request entry;
    entry.method = request.method;
    entry.path = request.path;
    const auto questionMark = request.target.find('?');
    if (questionMark != std::string::npos)
        entry.query = request.target.substr(questionMark + 1);
    entry.range = request.get_header_value("Range");
    entry.cookie = request.get_header_value("Cookie");
    entry.referer = request.get_header_value("Referer");
    entry.host = request.get_header_value("Host");
    entry.authorization = request.get_header_value("Authorization");
    entry.userAgent = request.get_header_value("User-Agent");

    const std::lock_guard<std::mutex> guard(lock);
    entry.openConnections = openConnections;
    log.push_back(std::move(entry));
}

void TestHttpServer::handle(const httplib::Request& request, httplib::Response& response)
{
    Route route;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = routes.find(request.path);
        if (found == routes.end())
        {
            response.status = 404;
            response.set_content("Not Found", "text/plain");
            return;
        }
        if (request.has_header("Range"))
            ++found->second.rangedRequests;
        route = found->second;
    }

    switch (route.kind)
    {
        case Route::Kind::redirect:
            response.status = route.status;
            response.set_header("Location", route.location);
            // A page for clients that do not follow, as web servers send with a redirect.
            response.set_content("<html><body>Moved</body></html>", "text/html");
            break;

        case Route::Kind::status:
            response.status = route.status;
            if (route.status == 401)
                response.set_header("WWW-Authenticate", "Basic realm=\"kel-test\"");
            response.set_content("status " + std::to_string(route.status), "text/plain");
            break;

        case Route::Kind::text:
            if (route.text.held)
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [this] { return stopping || heldReleased; });
            }
            response.status = route.text.status;
            if (route.text.chunked)
                response.set_chunked_content_provider(
                    route.text.contentType, [body = route.text.body](size_t, httplib::DataSink& sink) {
                        sink.write(body.data(), body.size());
                        sink.done();
                        return true;
                    });
            else
                response.set_content(route.text.body, route.text.contentType);
            break;

        case Route::Kind::file:
            serveFileResponse(request, response, route.file,
                              request.has_header("Range") ? route.rangedRequests : 0);
            break;
    }
}

void TestHttpServer::serveFileResponse(const httplib::Request& request, httplib::Response& response,
                                       const File& file, int rangedRequestNumber)
{
    if (!file.requiredCredentials.empty()
        && request.get_header_value("Authorization") != "Basic " + base64(file.requiredCredentials))
    {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"kel-test\"");
        response.set_content("status 401", "text/plain");
        return;
    }

    if (rangedRequestNumber > 0 && rangedRequestNumber == file.failRangedRequest)
    {
        response.status = file.failStatus;
        response.set_header("Content-Length", "0");
        return;
    }

    switch (file.advertise)
    {
        case RangeAdvert::acceptRangesBytes: response.set_header("Accept-Ranges", "bytes"); break;
        case RangeAdvert::accessControlAllowHeadersOnly:
            response.set_header("Access-Control-Allow-Headers", "Content-Type,Range");
            break;
        case RangeAdvert::acceptRangesNone: response.set_header("Accept-Ranges", "none"); break;
        case RangeAdvert::nothing: break;
    }
    for (const auto& [name, value] : file.headers)
        response.set_header(name, value);

    int64_t offset = 0;
    int64_t count = file.size;
    response.status = 200;
    ByteRange range {};
    const auto rangeRequest = file.honourRanges && request.has_header("Range")
                                ? parseRange(request.get_header_value("Range"), file.size, range)
                                : RangeRequest::none;
    if (rangeRequest == RangeRequest::unsatisfiable)
    {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(file.size));
        response.set_header("Content-Length", "0");
        return;
    }
    if (rangeRequest == RangeRequest::satisfiable)
    {
        offset = range.first;
        count = range.last - range.first + 1;
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-"
                                                 + std::to_string(range.last) + "/" + std::to_string(file.size));
    }

    const int remotePort = request.remote_port;
    if (file.chunked)
    {
        response.set_chunked_content_provider(
            file.contentType, [this, file, offset, count, remotePort](size_t, httplib::DataSink& sink) {
                return streamBody(sink, file, offset, count, false, remotePort);
            });
        return;
    }

    const auto announced = file.announcedLength >= 0 ? file.announcedLength : count;
    const auto sent = std::min(count, announced);
    response.set_header("Content-Length", std::to_string(announced));
    if (sent == 0 && announced == 0)
    {
        response.set_header("Content-Type", file.contentType);
        return;
    }

    response.set_content_provider(
        file.contentType, [this, file, offset, sent, announced, remotePort](size_t, httplib::DataSink& sink) {
            return streamBody(sink, file, offset, sent, sent < announced, remotePort);
        });
}

// Sends count pattern bytes from offset with the file's misbehaviours. Returning false makes
// cpp-httplib close the connection at once, which is how a body is cut short.
bool TestHttpServer::streamBody(httplib::DataSink& sink, const File& file, int64_t offset, int64_t count,
                                bool closeAtEnd, int remotePort)
{
    const bool closesEarly = file.closeAfterBytes >= 0 && file.closeAfterBytes < count;
    const auto limit = closesEarly ? file.closeAfterBytes : count;
    const bool trickles = file.bytesPerSecond > 0;
    const auto trickleSize = std::max<int64_t>(1, file.bytesPerSecond / tricklePiecesPerSecond);
    bool stalled = file.stallAfterBytes < 0;

    std::string buffer;
    int64_t sent = 0;
    while (true)
    {
        if (!stalled && sent >= file.stallAfterBytes)
        {
            stalled = true;
            stall(file, remotePort);
        }
        if (sent >= limit)
            break;

        auto piece = std::min(trickles ? trickleSize : pieceSize, limit - sent);
        if (!stalled)
            piece = std::min(piece, file.stallAfterBytes - sent);

        buffer.resize(static_cast<size_t>(piece));
        BytePattern::fill(buffer.data(), offset + sent, buffer.size());
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (stopping)
                return false;
        }
        if (!sink.write(buffer.data(), buffer.size()))
            return false;
        sent += piece;

        if (trickles && !pause(piece * 1000 / file.bytesPerSecond))
            return false;
    }

    if (closesEarly || closeAtEnd)
        return false;
    sink.done();
    return true;
}

void TestHttpServer::stall(const File& file, int remotePort)
{
    const auto socket = findConnectionSocket(port, remotePort);
    const auto start = std::chrono::steady_clock::now();
    const auto stalledFor = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };

    while (file.stallMilliseconds < 0 || stalledFor() < file.stallMilliseconds)
    {
        if (socket && hasHungUp(*socket))
            return;
        auto wait = clientCheckMilliseconds;
        if (file.stallMilliseconds >= 0)
            wait = std::min<int64_t>(wait, file.stallMilliseconds - stalledFor());
        if (!pause(std::max<int64_t>(wait, 0)))
            return;
    }
}

bool TestHttpServer::pause(int64_t milliseconds)
{
    std::unique_lock<std::mutex> guard(lock);
    wake.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return stopping; });
    return !stopping;
}
