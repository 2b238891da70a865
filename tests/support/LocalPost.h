#pragma once

#include <juce_core/juce_core.h>

#include <string>

// What the browser extension sends: a POST of a JSON body to 127.0.0.1:port. Returns the reply
// as far as its JSON object, or what came before the connection closed or went quiet. The answer
// may wait for the program to store the link, which on a loaded machine takes seconds: the quiet
// time only bounds a hang.
inline std::string postJsonToLocalPort(int port, const std::string& body, int quietMilliseconds = 30000)
{
    const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                              + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size())
                              + "\r\n\r\n" + body;
    juce::StreamingSocket socket;
    if (! socket.connect("127.0.0.1", port, quietMilliseconds))
        return {};
    socket.write(request.data(), (int) request.size());
    std::string reply;
    char buffer[1024];
    while (socket.waitUntilReady(true, quietMilliseconds) == 1)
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
