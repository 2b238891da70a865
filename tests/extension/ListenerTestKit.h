#pragma once

#include "AddDownloadMessage.h"
#include "DownloadListener.h"
#include "FakeHeldModifierKeys.h"
#include "LoopbackClient.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace listenertest
{
using namespace std::chrono_literals;

const std::string takenReply = "HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\n{\"Success\":true,\"Data\":null}";
const std::string notTakenReply = "HTTP/1.1 200 OK\r\nContent-Length: 29\r\n\r\n{\"Success\":false,\"Data\":null}";

// Generous bound for what should happen at once; only reached when something is wrong, so it may
// be long enough for a sanitized build on a loaded machine.
constexpr auto patience = 60000ms;

// Becomes the current logger for its lifetime and keeps every line; safe from any thread.
class CapturedLog : public juce::Logger
{
public:
    CapturedLog();
    ~CapturedLog() override;

    void logMessage(const juce::String& message) override;

    std::vector<std::string> lines();
    bool contains(const std::string& part);
    void clear();

private:
    juce::Logger* previous = nullptr;
    std::mutex mutex;
    std::vector<std::string> kept;
};

// The settings the listener reads, as a map that tests change between requests.
class FakeSettings
{
public:
    void set(const juce::String& name, const juce::String& value);

    // Reads through this object: keep it alive as long as the reader.
    DownloadListener::SettingReader reader();

private:
    std::mutex mutex;
    std::map<juce::String, juce::String> values;
};

// A window stand-in: keeps every AddDownloadMessage it is sent, on the message thread.
class RecordingMessageListener : public juce::MessageListener
{
public:
    void handleMessage(const juce::Message& message) override;

    // Dispatches messages until every message posted to this listener before the call has been
    // delivered, so a test can tell exactly what a request posted (also: nothing).
    void deliverPending();

    std::vector<DownloadRequest> requests;
    std::vector<AddDownloadMessage::Handling> handlings; // of each request, in the same order
    std::vector<const DownloadRequest*> requestAddresses; // of the delivered messages' requests

private:
    bool markerSeen = false;
};

// Runs the message loop until condition holds or the time is up; true when it holds.
bool pumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = patience);

// A POST as the extension sends it, with the given body and header lines.
HttpRequest makeRequest(const std::string& body,
                        std::vector<std::pair<std::string, std::string>> headers = { { "Host", "127.0.0.1:35648" } });

// A body with one link to url.
std::string oneLinkBody(const std::string& url);

// Sends bytes on a client thread while this (message) thread keeps dispatching, so a handler
// waiting for the message-manager lock gets it; returns what arrived until count bytes, a close
// or the timeout.
LoopbackClient::Received exchange(LoopbackClient& client, const std::string& bytes, std::size_t count,
                                  std::chrono::milliseconds timeout = patience);

// The raw bytes of a POST to port.
std::string rawPost(std::uint16_t port, const std::string& body, const std::string& extraHeaders = {});

// A listener with fake keys and settings (mode 1, Alt as bypass key, nothing held) and one
// recording window, not started.
struct ListenerHarness
{
    explicit ListenerHarness(std::uint16_t port = DownloadListener::defaultPort,
                             std::shared_ptr<HeldModifierKeys> heldKeys = nullptr);
    ~ListenerHarness();

    DownloadListener::Options options(std::uint16_t port, std::shared_ptr<HeldModifierKeys> heldKeys);

    // handleRequest called as the server would; the reply bytes.
    std::string handle(const HttpRequest& request);

    CapturedLog log; // first: outlives the listener's thread
    std::shared_ptr<FakeHeldModifierKeys> keys = std::make_shared<FakeHeldModifierKeys>();
    FakeSettings settings;
    RecordingMessageListener window;
    std::unique_ptr<DownloadListener> listener;
};
} // namespace listenertest
