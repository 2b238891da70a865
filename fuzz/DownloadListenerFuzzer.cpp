// libFuzzer target for the browser listener's request handling: every input becomes one POST
// handed to DownloadListener::handleRequest on the message thread, exactly as the server hands
// it over, with the intercept settings and the held keys taken from the input too.
//
// Input layout: byte 0 picks intercept_mode and intercept_key, byte 1 the held keys; the rest is
// the Origin value, a line feed, the Host value, a line feed, and the body. A missing part
// leaves the header out (or the body empty); an empty Origin part sends no Origin.
//
// Checked for every input: the reply is one of the two exact replies; a successful reply means
// exactly one message reached the window, holding one usable link with clean header texts; a
// failed one means nothing reached it.
#include "AddDownloadMessage.h"
#include "DownloadListener.h"
#include "FakeHeldModifierKeys.h"
#include "Filenames.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
void require(bool condition)
{
    if (! condition)
        __builtin_trap();
}

const std::string takenReply = "HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\n{\"Success\":true,\"Data\":null}";
const std::string notTakenReply = "HTTP/1.1 200 OK\r\nContent-Length: 29\r\n\r\n{\"Success\":false,\"Data\":null}";

bool hasLineBreak(const juce::String& text)
{
    return text.containsAnyOf("\r\n");
}

class QuietLogger : public juce::Logger
{
    void logMessage(const juce::String&) override {}
};

struct EndMarker : juce::Message
{
};

class Window : public juce::MessageListener
{
public:
    void handleMessage(const juce::Message& message) override
    {
        if (dynamic_cast<const EndMarker*>(&message) != nullptr)
        {
            markerSeen = true;
            return;
        }

        const auto* add = dynamic_cast<const AddDownloadMessage*>(&message);
        require(add != nullptr && add->getType() == KelMessage::addDownload);
        ++received;

        const auto& request = add->getRequest();
        require(request.links.size() == 1);
        for (const auto& link : request.links)
        {
            require(Filenames::isProbablyAWebsiteURL(link.url));
            require(! hasLineBreak(link.url) && ! hasLineBreak(link.referer));
            for (Headers::Iterator header(link.headers); header.next();)
                require(header.getKey().isNotEmpty() && ! hasLineBreak(header.getKey())
                        && ! hasLineBreak(header.getValue()));
        }
    }

    // Delivers every message posted before this call: they arrive in posting order.
    int deliverPending()
    {
        received = 0;
        markerSeen = false;
        postMessage(new EndMarker());
        for (int round = 0; ! markerSeen && round < 1000; ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
        require(markerSeen);
        return received;
    }

private:
    int received = 0;
    bool markerSeen = false;
};

struct Harness
{
    Harness()
    {
        juce::Logger::setCurrentLogger(&logger);

        DownloadListener::Options options;
        options.heldKeys = keys;
        options.readSetting = [this](const juce::String& name) {
            return name == "intercept_mode" ? mode : name == "intercept_key" ? key : juce::String();
        };
        listener = std::make_unique<DownloadListener>(options);
        listener->messageListeners.add(&window);
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime; // this thread becomes the message thread
    QuietLogger logger;
    std::shared_ptr<FakeHeldModifierKeys> keys = std::make_shared<FakeHeldModifierKeys>();
    juce::String mode, key;
    Window window;
    std::unique_ptr<DownloadListener> listener; // never started: the handler is called directly
};

Harness& harness()
{
    // Lives until the process ends: libFuzzer exits without returning from its loop.
    static auto* instance = new Harness();
    return *instance;
}

// Takes the text up to the next line feed from rest; false when there is none.
bool takeLine(std::string& rest, std::string& line)
{
    const auto end = rest.find('\n');
    if (end == std::string::npos)
        return false;
    line = rest.substr(0, end);
    rest.erase(0, end + 1);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    auto& h = harness();
    static const char* const modes[] = { "1", "2", "0", "" };
    h.mode = modes[data[0] & 3u];
    h.key = juce::String((data[0] >> 2) % 6);
    h.keys->setHeldKeys(data[1] & 15);

    HttpRequest request;
    request.method = "POST";
    request.target = request.path = "/";

    std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string origin, host;
    if (takeLine(rest, origin) && ! origin.empty())
        request.headers.emplace_back("Origin", origin);
    if (takeLine(rest, host))
    {
        request.headers.emplace_back("Host", host);
        request.body = rest;
    }

    std::string reply;
    h.listener->handleRequest(reply, request);

    require(reply == takenReply || reply == notTakenReply);
    require(h.window.deliverPending() == (reply == takenReply ? 1 : 0));
    return 0;
}
