#include "ListenerTestKit.h"

#include <future>

namespace listenertest
{
CapturedLog::CapturedLog()
    : previous(juce::Logger::getCurrentLogger())
{
    juce::Logger::setCurrentLogger(this);
}

CapturedLog::~CapturedLog()
{
    juce::Logger::setCurrentLogger(previous);
}

void CapturedLog::logMessage(const juce::String& message)
{
    std::lock_guard<std::mutex> lock(mutex);
    kept.push_back(message.toStdString());
}

std::vector<std::string> CapturedLog::lines()
{
    std::lock_guard<std::mutex> lock(mutex);
    return kept;
}

bool CapturedLog::contains(const std::string& part)
{
    for (const auto& line : lines())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

void CapturedLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    kept.clear();
}

void FakeSettings::set(const juce::String& name, const juce::String& value)
{
    std::lock_guard<std::mutex> lock(mutex);
    values[name] = value;
}

DownloadListener::SettingReader FakeSettings::reader()
{
    return [this](const juce::String& name) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = values.find(name);
        return found == values.end() ? juce::String() : found->second;
    };
}

namespace
{
struct MarkerMessage : juce::Message
{
};
} // namespace

void RecordingMessageListener::handleMessage(const juce::Message& message)
{
    if (dynamic_cast<const MarkerMessage*>(&message) != nullptr)
    {
        markerSeen = true;
        return;
    }

    const auto* kelMessage = dynamic_cast<const KelMessage*>(&message);
    if (kelMessage == nullptr || kelMessage->getType() != KelMessage::addDownload)
        return;

    const auto& addMessage = static_cast<const AddDownloadMessage&>(message);
    const auto& request = addMessage.getRequest();
    requests.push_back(request);
    handlings.push_back(addMessage.getHandling());
    requestAddresses.push_back(&request);
}

void RecordingMessageListener::deliverPending()
{
    // Messages are delivered in the order they were posted: once the marker arrives, so has
    // everything posted before it.
    markerSeen = false;
    postMessage(new MarkerMessage());
    pumpMessagesUntil([this] { return markerSeen; });
}

bool pumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

HttpRequest makeRequest(const std::string& body, std::vector<std::pair<std::string, std::string>> headers)
{
    HttpRequest request;
    request.method = "POST";
    request.target = "/";
    request.path = "/";
    request.headers = std::move(headers);
    request.body = body;
    return request;
}

std::string oneLinkBody(const std::string& url)
{
    return R"({"links":[{"url":")" + url + R"("}]})";
}

LoopbackClient::Received exchange(LoopbackClient& client, const std::string& bytes, std::size_t count,
                                  std::chrono::milliseconds timeout)
{
    auto reply = std::async(std::launch::async, [&client, &bytes, count, timeout] {
        client.send(bytes);
        return client.receive(count, timeout);
    });
    pumpMessagesUntil([&reply] { return reply.wait_for(0ms) == std::future_status::ready; }, timeout + 1000ms);
    return reply.get();
}

std::string rawPost(std::uint16_t port, const std::string& body, const std::string& extraHeaders)
{
    return "POST /any/path HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extraHeaders
         + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

ListenerHarness::ListenerHarness(std::uint16_t port, std::shared_ptr<HeldModifierKeys> heldKeys)
{
    settings.set("intercept_mode", "1");
    settings.set("intercept_key", "1");
    listener = std::make_unique<DownloadListener>(options(port, std::move(heldKeys)));
    listener->messageListeners.add(&window);
}

ListenerHarness::~ListenerHarness()
{
    listener.reset();
}

DownloadListener::Options ListenerHarness::options(std::uint16_t port, std::shared_ptr<HeldModifierKeys> heldKeys)
{
    DownloadListener::Options options;
    options.port = port;
    options.heldKeys = heldKeys != nullptr ? std::move(heldKeys) : keys;
    options.readSetting = settings.reader();
    return options;
}

std::string ListenerHarness::handle(const HttpRequest& request)
{
    std::string reply;
    listener->handleRequest(reply, request);
    return reply;
}
} // namespace listenertest
