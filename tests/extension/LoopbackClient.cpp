#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <limits>

LoopbackClient::LoopbackClient(const std::string& address, std::uint16_t port)
{
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1)
    {
        connectError = EINVAL;
        return;
    }

    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
    {
        connectError = errno;
        return;
    }

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0)
    {
        connectError = errno;
        ::close(fd);
        fd = -1;
    }
}

LoopbackClient::~LoopbackClient()
{
    if (fd >= 0)
        ::close(fd);
}

bool LoopbackClient::send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

LoopbackClient::Received LoopbackClient::receive(std::size_t count, std::chrono::milliseconds timeout)
{
    Received received;
    const auto end = std::chrono::steady_clock::now() + timeout;

    while (received.bytes.size() < count)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;

        pollfd waitFor { fd, POLLIN, 0 };
        if (::poll(&waitFor, 1, static_cast<int>(left.count())) <= 0)
            continue;

        char buffer[4096];
        const auto wanted = std::min(sizeof(buffer), count - received.bytes.size());
        const auto n = ::recv(fd, buffer, wanted, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // 0: orderly close; < 0: reset, as when the server closes with unread input
        {
            received.closed = true;
            break;
        }
        received.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

LoopbackClient::Received LoopbackClient::receiveUntilClosed(std::chrono::milliseconds timeout)
{
    return receive(std::numeric_limits<std::size_t>::max(), timeout);
}
