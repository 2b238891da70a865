#include "TestSocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace
{
constexpr int quietSeconds = 10;
}

TestSocketServer::TestSocketServer(Handler connectionHandler) : handler(std::move(connectionHandler))
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw std::runtime_error("TestSocketServer: no socket");

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener, 16) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(listener);
        throw std::runtime_error("TestSocketServer: cannot listen");
    }
    port = ntohs(address.sin_port);
    thread = std::thread([this] { acceptLoop(); });
}

TestSocketServer::~TestSocketServer()
{
    stop();
}

std::string TestSocketServer::url(const std::string& scheme) const
{
    return scheme + "://127.0.0.1:" + std::to_string(port);
}

void TestSocketServer::stop()
{
    if (stopping.exchange(true))
        return;
    // Shutting the listener down wakes the accept call; the thread then sees the stop.
    ::shutdown(listener, SHUT_RDWR);
    if (thread.joinable())
        thread.join();
    ::close(listener);
}

void TestSocketServer::acceptLoop()
{
    while (!stopping)
    {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        timeval timeout { quietSeconds, 0 };
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ++connections;
        handler(connection);
        ::close(connection);
    }
}

std::string TestSocketServer::readHeader(int socket)
{
    std::string header;
    char byte = 0;
    while (header.find("\r\n\r\n") == std::string::npos && ::recv(socket, &byte, 1, 0) == 1)
        header += byte;
    return header;
}

bool TestSocketServer::readExactly(int socket, void* data, size_t count)
{
    auto* bytes = static_cast<char*>(data);
    while (count > 0)
    {
        const auto received = ::recv(socket, bytes, count, 0);
        if (received <= 0)
            return false;
        bytes += received;
        count -= static_cast<size_t>(received);
    }
    return true;
}

void TestSocketServer::writeAll(int socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const auto written = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written <= 0)
            return;
        sent += static_cast<size_t>(written);
    }
}
