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

private:
    void waitForNextHead();
    void readMore();
    void onRead(const asio::error_code& error, std::size_t bytesRead);
    void parsePending();
    void serve(const HttpRequest& request);
    void onReplyWritten(const asio::error_code& error);
    void armDeadline(std::chrono::milliseconds timeout);
    void onDeadline();
    void refuse(const std::string& reason);

    LocalHttpServer& server;
    asio::ip::tcp::socket socket;
    asio::steady_timer deadline;
    HttpRequestParser parser;

    std::array<char, 8192> readBuffer {};
    std::string unparsed; // received bytes the parser has not taken yet (a pipelined request)
    std::string reply;
    bool waitingForHead = true;
    bool closed = false;
};
