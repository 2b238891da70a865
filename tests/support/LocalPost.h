#pragma once

#include <juce_core/juce_core.h>

#include <string>

// What the browser extension sends: a POST of a JSON body to 127.0.0.1:port. Returns the reply
// as far as its JSON object, or what came before the connection closed or went quiet.
inline std::string postJsonToLocalPort(int port, const std::string& body)
{
    const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                              + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size())
                              + "\r\n\r\n" + body;
    juce::StreamingSocket socket;
    if (! socket.connect("127.0.0.1", port, 5000))
        return {};
    socket.write(request.data(), (int) request.size());
    std::string reply;
    char buffer[1024];
    while (socket.waitUntilReady(true, 5000) == 1)
    {
        const int n = socket.read(buffer, sizeof(buffer), false);
        if (n <= 0)
            break;
        reply.append(buffer, (size_t) n);
        if (reply.find('}') != std::string::npos)
            break;
    }
    return reply;
}
