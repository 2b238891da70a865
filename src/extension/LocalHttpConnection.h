#pragma once

#include "HttpRequestParser.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <string>

class LocalHttpServer;

/**
    One accepted connection of LocalHttpServer: reads and parses requests,
    has the server's handler answer them one by one, and closes itself on a
    refused request, a missed deadline, the client's end, or a server stop.
    Lives on the server's loop thread only.
*/
class LocalHttpConnection : public std::enable_shared_from_this<LocalHttpConnection>
{
public:
    LocalHttpConnection(asio::ip::tcp::socket socket, LocalHttpServer& server);

    /** Starts waiting for the first request under the head deadline. */
    void begin();

    /** Closes the socket and leaves the server's list; pending operations end aborted. */
    void close();

    /** Writes the reply of the request being answered; an empty one closes the connection. */
    void sendReply(std::string rawReply);

    /** True while the connection waits for a request's head or body (not while it is answered). */
    bool isWaitingForRequest() const { return ! closed && phase != Phase::reply; }

    /** When the wait for the current request began: the connection or the last reply. */
    std::chrono::steady_clock::time_point getWaitingSince() const { return waitingSince; }

private:
    void waitForNextHead();
    void readMore();
    void onRead(const asio::error_code& error, std::size_t bytesRead);
    void parsePending();
    void serve(const HttpRequest& request);
    void onReplyWritten(const asio::error_code& error);
    void armDeadline(std::chrono::milliseconds timeout);
    void armDeadlineAt(std::chrono::steady_clock::time_point time);
    void armBodyDeadline();
    void onDeadline();
    void refuse(const std::string& reason);

    LocalHttpServer& server;
    asio::ip::tcp::socket socket;
    asio::steady_timer deadline;
    HttpRequestParser parser;

    std::array<char, 8192> readBuffer {};
    std::string unparsed; // received bytes the parser has not taken yet (a pipelined request)
    std::string reply;
    enum class Phase { head, body, reply };
    Phase phase = Phase::head;
    std::chrono::steady_clock::time_point waitingSince;
    std::chrono::steady_clock::time_point bodyDueBy; // the whole body must have come by then
    bool closed = false;
};
