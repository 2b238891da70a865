#pragma once

#include <chrono>
#include <cstdint>
#include <string>

/** A raw TCP client for tests: sends exact bytes and reads exactly what the server sends back. */
class LoopbackClient
{
public:
    LoopbackClient(const std::string& address, std::uint16_t port);
    ~LoopbackClient();

    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool isConnected() const { return fd >= 0; }
    int getConnectError() const { return connectError; }

    /** False when the server has already gone (reset or closed). */
    bool send(const std::string& bytes);

    struct Received
    {
        std::string bytes;
        bool closed = false; // the server closed or reset the connection
    };

    /** Reads until count bytes arrived, the server closed, or the timeout passed. */
    Received receive(std::size_t count, std::chrono::milliseconds timeout);

    /** Reads everything until the server closes, or the timeout passes. */
    Received receiveUntilClosed(std::chrono::milliseconds timeout);

private:
    int fd = -1;
    int connectError = 0;
};
