#include "LocalHttpConnection.h"

#include "LocalHttpServer.h"

#include <algorithm>
#include <chrono>

namespace
{
HttpRequestParser::Limits limitsOf(const LocalHttpServer::Config& config)
{
    HttpRequestParser::Limits limits;
    limits.maxHeadBytes = config.maxHeadBytes;
    limits.maxBodyBytes = config.maxBodyBytes;
    return limits;
}
} // namespace

LocalHttpConnection::LocalHttpConnection(asio::ip::tcp::socket socketToUse, LocalHttpServer& owner)
    : server(owner),
      socket(std::move(socketToUse)),
      deadline(socket.get_executor()),
      parser(limitsOf(owner.getConfig()), owner.getConfig().handledMethod)
{
}

void LocalHttpConnection::begin()
{
    waitForNextHead();
    readMore();
}

void LocalHttpConnection::waitForNextHead()
{
    phase = Phase::head;
    waitingSince = std::chrono::steady_clock::now();
    armDeadline(server.getConfig().requestHeadTimeout);
}

void LocalHttpConnection::readMore()
{
    socket.async_read_some(asio::buffer(readBuffer),
        [self = shared_from_this()](const asio::error_code& error, std::size_t bytesRead) {
            self->onRead(error, bytesRead);
        });
}

void LocalHttpConnection::onRead(const asio::error_code& error, std::size_t bytesRead)
{
    if (closed)
        return;

    if (error)
    {
        close(); // the client's end, or a stop
        return;
    }

    unparsed.append(readBuffer.data(), bytesRead);
    parsePending();
}

void LocalHttpConnection::parsePending()
{
    const std::size_t used = parser.feed(unparsed.data(), unparsed.size());
    unparsed.erase(0, used);

    switch (parser.getStatus())
    {
        case HttpRequestParser::Status::requestReady:
            serve(parser.takeRequest());
            return;

        case HttpRequestParser::Status::failed:
            refuse(parser.describeFailure());
            return;

        case HttpRequestParser::Status::closed:
            close();
            return;

        case HttpRequestParser::Status::needMoreData:
            if (phase == Phase::head && parser.hasCompleteHead())
            {
                phase = Phase::body;
                bodyDueBy = std::chrono::steady_clock::now() + server.getConfig().bodyTimeout;
            }
            // Every piece of body that arrives gives the client another idle period.
            if (phase == Phase::body)
                armBodyDeadline();
            readMore();
            return;
    }
}

void LocalHttpConnection::serve(const HttpRequest& request)
{
    phase = Phase::reply;
    bool deferred = false;
    auto rawReply = server.handle(request, shared_from_this(), deferred);
    // Also bounds the wait for a reply given later.
    armDeadline(server.getConfig().contentTimeout);
    if (! deferred)
        sendReply(std::move(rawReply));
}

void LocalHttpConnection::sendReply(std::string rawReply)
{
    if (closed || phase != Phase::reply || ! reply.empty())
        return;
    if (rawReply.empty())
    {
        close();
        return;
    }

    reply = std::move(rawReply);
    asio::async_write(socket, asio::buffer(reply),
        [self = shared_from_this()](const asio::error_code& error, std::size_t) {
            self->onReplyWritten(error);
        });
}

void LocalHttpConnection::onReplyWritten(const asio::error_code& error)
{
    if (closed)
        return;

    if (error || parser.getStatus() == HttpRequestParser::Status::closed)
    {
        close();
        return;
    }

    reply.clear();
    waitForNextHead();
    parsePending(); // a pipelined request may already be here
}

void LocalHttpConnection::armDeadline(std::chrono::milliseconds timeout)
{
    armDeadlineAt(std::chrono::steady_clock::now() + timeout);
}

void LocalHttpConnection::armDeadlineAt(std::chrono::steady_clock::time_point time)
{
    deadline.expires_at(time);
    deadline.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (! error)
            self->onDeadline();
    });
}

void LocalHttpConnection::armBodyDeadline()
{
    armDeadlineAt(std::min(std::chrono::steady_clock::now() + server.getConfig().bodyIdleTimeout, bodyDueBy));
}

void LocalHttpConnection::onDeadline()
{
    // A wait that fired just before the deadline was moved is stale.
    if (closed || deadline.expiry() > asio::steady_timer::clock_type::now())
        return;

    if (phase == Phase::head && ! parser.hasStartedRequest())
    {
        close(); // an idle keep-alive or preconnected socket: nothing to report
        return;
    }

    const auto& config = server.getConfig();
    const auto within = [](std::chrono::milliseconds timeout) { return " within " + std::to_string(timeout.count()) + " ms"; };
    switch (phase)
    {
        case Phase::head:
            refuse("request head not complete" + within(config.requestHeadTimeout));
            return;
        case Phase::body:
            refuse(std::chrono::steady_clock::now() >= bodyDueBy
                       ? "request body not complete" + within(config.bodyTimeout)
                       : "no request body bytes" + within(config.bodyIdleTimeout));
            return;
        case Phase::reply:
            refuse("reply not written" + within(config.contentTimeout));
            return;
    }
}

void LocalHttpConnection::refuse(const std::string& reason)
{
    server.reportRefusal("Closing connection without reply: " + reason);
    close();
}

void LocalHttpConnection::close()
{
    if (closed)
        return;
    closed = true;

    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    deadline.cancel();

    server.forget(shared_from_this());
}
