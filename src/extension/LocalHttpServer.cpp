#include "LocalHttpServer.h"

#include "LocalHttpConnection.h"

#include <fcntl.h>

namespace
{
// Asio opens its sockets without close-on-exec; a program started from kel would otherwise keep
// the port, and the next kel could not listen on it.
void closeOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}
}

LocalHttpServer::LocalHttpServer(Config configToUse, Handler handlerToUse, RefusalLog refusalLogToUse)
    : config(std::move(configToUse)),
      handler(std::move(handlerToUse)),
      refusalLog(std::move(refusalLogToUse)),
      acceptor(io),
      acceptRetryTimer(io),
      loopAccess(std::make_shared<LoopAccess>())
{
    loopAccess->io = &io;
}

LocalHttpServer::~LocalHttpServer()
{
    {
        const std::lock_guard<std::mutex> guard(loopAccess->mutex);
        loopAccess->io = nullptr;
    }
    // The loop has returned by now, so nothing else touches the connections.
    for (const auto& connection : std::set<std::shared_ptr<LocalHttpConnection>>(connections))
        connection->close();
}

void LocalHttpServer::start()
{
    listen();
    run();
}

void LocalHttpServer::listen()
{
    if (stopRequested || acceptor.is_open())
        return;

    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(config.address), config.port);
    try
    {
        acceptor.open(endpoint.protocol());
        closeOnExec(acceptor.native_handle());
        acceptor.set_option(asio::socket_base::reuse_address(config.reuseAddress));
        acceptor.bind(endpoint);
        acceptor.listen();
    }
    catch (const std::system_error&)
    {
        asio::error_code ignored;
        acceptor.close(ignored);
        throw;
    }

    boundPort = acceptor.local_endpoint().port();
    acceptNext();
}

void LocalHttpServer::run()
{
    io.run();
}

void LocalHttpServer::stop()
{
    stopRequested = true;
    // Sockets belong to the loop's thread; closing them there keeps stop() safe from anywhere.
    asio::post(io, [this] { closeEverything(); });
}

void LocalHttpServer::closeEverything()
{
    asio::error_code ignored;
    acceptor.close(ignored);
    acceptRetryTimer.cancel();

    for (const auto& connection : std::set<std::shared_ptr<LocalHttpConnection>>(connections))
        connection->close();
}

void LocalHttpServer::acceptNext()
{
    acceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
        onAccepted(error, std::move(socket));
    });
}

void LocalHttpServer::onAccepted(const asio::error_code& error, asio::ip::tcp::socket socket)
{
    if (stopRequested || ! acceptor.is_open())
        return; // the socket closes as it goes out of scope

    if (error)
    {
        // Typically out of descriptors: retrying at once would only spin, so pause first.
        reportRefusal("Accepting a connection failed: " + error.message());
        acceptAfterPause();
        return;
    }

    // A cap on open connections keeps a flood of idle clients from using up the process's
    // descriptors, which the downloads need too.
    if (connections.size() >= config.maxConnections && ! makeRoom())
    {
        reportRefusal("Refusing connection: " + std::to_string(connections.size()) + " connections already open");
    }
    else
    {
        closeOnExec(socket.native_handle());
        auto connection = std::make_shared<LocalHttpConnection>(std::move(socket), *this);
        connections.insert(connection);
        connection->begin();
    }

    acceptNext();
}

// Clients that hold connections open without finishing a request must not lock out the one
// that is about to send a request at once, so the newcomer takes the place of the client that
// has kept its slot waiting longest.
bool LocalHttpServer::makeRoom()
{
    std::shared_ptr<LocalHttpConnection> longestWaiting;
    for (const auto& connection : connections)
        if (connection->isWaitingForRequest()
            && (longestWaiting == nullptr || connection->getWaitingSince() < longestWaiting->getWaitingSince()))
            longestWaiting = connection;

    if (longestWaiting == nullptr)
        return false;
    reportRefusal("Closing the connection that waited longest for its request: "
                  + std::to_string(connections.size()) + " connections already open");
    longestWaiting->close();
    return true;
}

void LocalHttpServer::acceptAfterPause()
{
    acceptRetryTimer.expires_after(std::chrono::milliseconds(100));
    acceptRetryTimer.async_wait([this](const asio::error_code& error) {
        if (! error && ! stopRequested && acceptor.is_open())
            acceptNext();
    });
}

std::string LocalHttpServer::handle(const HttpRequest& request, const std::shared_ptr<LocalHttpConnection>& connection,
                                    bool& deferred)
{
    std::string reply;
    serving = connection;
    servingDeferred = false;
    try
    {
        if (handler)
            handler(request, reply);
    }
    catch (const std::exception& e)
    {
        reportRefusal(std::string("Request handler failed: ") + e.what());
        reply.clear();
    }
    catch (...)
    {
        reportRefusal("Request handler failed");
        reply.clear();
    }
    serving.reset();
    deferred = servingDeferred;
    return reply;
}

LocalHttpServer::LaterReply LocalHttpServer::replyLater()
{
    servingDeferred = true;
    return [access = loopAccess, connection = serving](std::string rawReply) {
        const std::lock_guard<std::mutex> guard(access->mutex);
        if (access->io == nullptr)
            return;
        // The socket belongs to the loop's thread: the reply is written there.
        asio::post(*access->io, [connection, rawReply = std::move(rawReply)]() mutable {
            if (auto open = connection.lock())
                open->sendReply(std::move(rawReply));
        });
    };
}

void LocalHttpServer::forget(const std::shared_ptr<LocalHttpConnection>& connection)
{
    connections.erase(connection);
}

void LocalHttpServer::reportRefusal(const std::string& message)
{
    if (refusalLog)
        refusalLog(message);
}
