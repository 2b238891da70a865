#pragma once

#include "AddDownloadMessage.h"
#include "BrowserAnswerWaiter.h"
#include "DownloadRequest.h"
#include "HeldModifierKeys.h"
#include "HttpRequest.h"
#include "LocalHttpServer.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The extension service: a thread of its own, "KEL_DownloadListener", runs a small HTTP server on
// 127.0.0.1 to which the browser extension posts the downloads it intercepts. Each request is
// answered at once; a request taken by the intercept rule goes to every message listener as an
// AddDownloadMessage on the message thread.
//
// Reply rules: {"Success":true,"Data":null} only when the request was handed to at least one
// listener; {"Success":false,"Data":null} otherwise (not taken, refused sender, unreadable body,
// no usable link, more links than are acted upon, no listener, shutting down), so that the
// browser keeps its own download whenever this program does not take it over. While links are
// added without a dialog (add_downloads_using_defaults), the browser lets go of a download for
// good, so the reply waits until the window has stored the link (see BrowserAnswer): success
// only when it was stored. Such a reply is given later (BrowserAnswerWaiter) while the next
// request is served, so the links of a burst reach the window together. A request with
// another method than POST, or over the size limits, gets no reply and its connection closes.
class DownloadListener : public juce::Thread
{
public:
    static constexpr std::uint16_t defaultPort = 35648;
    static constexpr const char* listenAddress = "127.0.0.1";

    // Reads a setting's text by name; the intercept settings are read anew for every request.
    using SettingReader = std::function<juce::String(const juce::String& name)>;

    struct Options
    {
        std::uint16_t port = defaultPort; // 0 lets the system choose (tests)
        // Where the bypass key is read; null means the desktop's own (X11).
        std::shared_ptr<HeldModifierKeys> heldKeys;
        // Null means the settings store.
        SettingReader readSetting;
        // The main window acts on a request with one link only; a request with more links is
        // refused before any link is read, so the browser keeps its download.
        int maxLinks = 1;
        // How long the destructor waits for the thread before it logs that it is still waiting.
        std::chrono::milliseconds stopWarningAfter { 3000 };
        // While links are added without a dialog, how long a request waits for a window to take
        // it up before the browser is told to keep its download.
        std::chrono::milliseconds storeTimeout { 10000 };
    };

    explicit DownloadListener(Options options);
    ~DownloadListener() override;

    // Receivers of every taken request. Written on the message thread only; read by the handler
    // only while it holds the message-manager lock, so the two never overlap.
    juce::Array<juce::MessageListener*> messageListeners;

    void run() override;

    // Waits until the server listens (true) or the thread ended without listening (false).
    bool waitUntilListening(int timeoutMilliseconds);

    // The port the server listens on once it does, else the configured one.
    std::uint16_t getListeningPort() const;

    // The handler of every POST: always writes a whole raw reply into response. Never throws.
    void handleRequest(std::string& response, const HttpRequest& request);

    // response becomes the raw HTTP reply with text as its body.
    static void sendJson(std::string& response, const juce::String& text);

    // The node's text when it is a JSON string, otherwise defaultValue (also for a null node).
    static juce::String getJsonString(const nlohmann::json* node, const juce::String& defaultValue);

    static const char* const takenJson;
    static const char* const notTakenJson;

    JUCE_DECLARE_SINGLETON(DownloadListener, false)

private:
    DownloadListener();

    static Options withDefaults(Options options);

    bool isTakenByInterceptRule();
    bool isBypassKeyPressed();
    bool readDownloadRequest(const std::string& body, DownloadRequest& request);
    bool postToMessageListeners(const DownloadRequest& request);
    // Read once per request: the window handles the link as the reply to the browser assumes.
    AddDownloadMessage::Handling readLinkHandling();
    bool waitsUntilStored(AddDownloadMessage::Handling handling);
    // For a caller other than the server (its reply cannot be given later): waits here.
    bool waitForStore(BrowserAnswer& answer);

    const Options options;
    std::unique_ptr<LocalHttpServer> server;
    // Declared after the server: it goes first, and its replies never reach a destroyed one.
    std::unique_ptr<BrowserAnswerWaiter> answerWaiter;
    bool servingForServer = false; // the listener thread's own: handleRequest runs for the server
    juce::WaitableEvent listeningOrEnded { true };

    JUCE_DECLARE_NON_COPYABLE(DownloadListener)
};
