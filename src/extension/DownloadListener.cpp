#include "DownloadListener.h"

#include "AddDownloadMessage.h"
#include "Filenames.h"
#include "RequestSenderCheck.h"
#include "Settings.h"
#include "Utf8Text.h"
#include "X11HeldModifierKeys.h"

JUCE_IMPLEMENT_SINGLETON(DownloadListener)

const char* const DownloadListener::takenJson = "{\"Success\":true,\"Data\":null}";
const char* const DownloadListener::notTakenJson = "{\"Success\":false,\"Data\":null}";

namespace
{
void writeLog(const juce::String& line)
{
    // The application's logger when one is set, otherwise standard error.
    juce::Logger::writeToLog(line);
}

// The member of an object, or null when node is not an object or lacks it. Neither form of
// the library's operator[] is used: one adds the member, the other is undefined without it.
const nlohmann::json* member(const nlohmann::json& node, const char* key)
{
    if (! node.is_object())
        return nullptr;
    const auto found = node.find(key);
    return found == node.end() ? nullptr : &*found;
}

// A JSON string's text with CR, LF and NUL removed, so it cannot start another header line or
// cut a text short further on; empty for any other node.
juce::String getCleanJsonString(const nlohmann::json* node)
{
    if (node == nullptr || ! node->is_string())
        return {};

    std::string text;
    for (const char c : node->get_ref<const std::string&>())
        if (c != '\r' && c != '\n' && c != '\0')
            text += c;
    return Utf8Text::fromBytes(text);
}

// A URL worth handing on: a web address without control characters (which curl would refuse
// and a text conversion would cut short at a NUL).
bool isUsableUrl(const nlohmann::json* node)
{
    if (node == nullptr || ! node->is_string())
        return false;

    for (const char c : node->get_ref<const std::string&>())
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return Filenames::isProbablyAWebsiteURL(DownloadListener::getJsonString(node, {}));
}

DownloadRequest::Link readLink(const nlohmann::json& element)
{
    DownloadRequest::Link link;
    link.url = DownloadListener::getJsonString(member(element, "url"), {});
    // Passed on as it came: it is cleaned where a file name is made of it.
    link.filename = DownloadListener::getJsonString(member(element, "filename"), {});
    link.referer = getCleanJsonString(member(element, "referer"));

    const auto* headers = member(element, "headers");
    if (headers != nullptr && headers->is_array())
    {
        for (const auto& entry : *headers)
        {
            const auto name = getCleanJsonString(member(entry, "key"));
            if (name.isNotEmpty()) // a nameless header could only make a malformed header line
                link.headers.setFromRequest(name, getCleanJsonString(member(entry, "value")));
        }
    }
    return link;
}

std::string withoutByteOrderMark(const std::string& body)
{
    static const std::string byteOrderMark = "\xEF\xBB\xBF";
    return body.compare(0, byteOrderMark.size(), byteOrderMark) == 0 ? body.substr(byteOrderMark.size()) : body;
}

LocalHttpServer::Config serverConfig(std::uint16_t port)
{
    LocalHttpServer::Config config;
    config.address = DownloadListener::listenAddress;
    config.port = port;
    config.requestHeadTimeout = std::chrono::seconds(5);
    config.handledMethod = "POST";
    return config;
}
} // namespace

DownloadListener::DownloadListener()
    : DownloadListener(Options {})
{
}

DownloadListener::DownloadListener(Options optionsToUse)
    : juce::Thread("KEL_DownloadListener"),
      options(withDefaults(std::move(optionsToUse)))
{
    server = std::make_unique<LocalHttpServer>(
        serverConfig(options.port),
        [this](const HttpRequest& request, std::string& rawReply) {
            servingForServer = true;
            handleRequest(rawReply, request);
            servingForServer = false;
        },
        [](const std::string& message) { writeLog(Utf8Text::fromBytes(message)); });
    answerWaiter = std::make_unique<BrowserAnswerWaiter>(options.storeTimeout);
}

DownloadListener::Options DownloadListener::withDefaults(Options given)
{
    if (given.heldKeys == nullptr)
        given.heldKeys = std::make_shared<X11HeldModifierKeys>();
    if (! given.readSetting)
        given.readSetting = [](const juce::String& name) { return Settings::getString(name); };
    return given;
}

DownloadListener::~DownloadListener()
{
    // The exit signal also ends a handler's wait for the message-manager lock, which the message
    // thread running this destructor would never grant.
    signalThreadShouldExit();
    server->stop(); // sticky: also ends a loop that has not started yet

    const auto bound = static_cast<int>(options.stopWarningAfter.count());
    if (! waitForThreadToExit(bound))
    {
        writeLog("Extension service did not stop within " + juce::String(bound) + " ms, still waiting");
        // The thread uses this object: it cannot be left running behind a destroyed one.
        waitForThreadToExit(-1);
    }
    answerWaiter.reset(); // the requests still waiting for the window are left to the browser

    clearSingletonInstance();
}

void DownloadListener::run()
{
    try
    {
        writeLog("Attempting to listen on " + juce::String(listenAddress) + ":" + juce::String(options.port));
        server->listen();
        listeningOrEnded.signal();
        server->run();
    }
    catch (const std::exception& e)
    {
        // Typically the port is in use; the program goes on without the extension service. The
        // log viewer shows it, so the user can find why the browser extension gets no answer.
        writeLog("Unable to listen on " + juce::String(listenAddress) + ":" + juce::String(options.port) + ": "
                 + Utf8Text::fromCString(e.what()));
    }
    listeningOrEnded.signal();
}

bool DownloadListener::waitUntilListening(int timeoutMilliseconds)
{
    listeningOrEnded.wait(timeoutMilliseconds);
    return server->getPort() != 0;
}

std::uint16_t DownloadListener::getListeningPort() const
{
    const auto bound = server->getPort();
    return bound != 0 ? bound : options.port;
}

void DownloadListener::handleRequest(std::string& response, const HttpRequest& request)
{
    // Every way out below that does not hand the request on answers that it was not taken.
    sendJson(response, notTakenJson);
    try
    {
        const auto refusal = RequestSenderCheck::findRefusal(request, getListeningPort());
        if (refusal.isNotEmpty())
        {
            writeLog("Refusing browser request: " + refusal);
            return;
        }

        if (! isTakenByInterceptRule())
            return;

        DownloadRequest downloadRequest;
        if (readDownloadRequest(request.body, downloadRequest) && postToMessageListeners(downloadRequest))
            sendJson(response, takenJson);
    }
    catch (const std::exception& e)
    {
        writeLog("Browser request failed: " + Utf8Text::fromCString(e.what()));
        sendJson(response, notTakenJson);
    }
    catch (...)
    {
        writeLog("Browser request failed");
        sendJson(response, notTakenJson);
    }
}

bool DownloadListener::isTakenByInterceptRule()
{
    const bool keyPressed = isBypassKeyPressed();
    const bool interceptAll = options.readSetting("intercept_mode").getIntValue() == Settings::alwaysIntercept;

    writeLog(interceptAll ? "Intercepting all downloads unless bypass key is pressed"
                     : "Ignoring all downloads unless bypass key is pressed");
    writeLog(keyPressed ? "Intercept/bypass key pressed" : "Intercept/bypass key is not pressed");

    const bool taken = keyPressed != interceptAll;
    writeLog(taken ? "Intercepting download" : "Ignoring download");
    return taken;
}

bool DownloadListener::isBypassKeyPressed()
{
    const int heldKeys = options.heldKeys->getHeldKeys();

    switch (options.readSetting("intercept_key").getIntValue())
    {
        case Settings::altKey: return (heldKeys & HeldModifierKeys::alt) != 0;
        case Settings::ctrlKey: return (heldKeys & HeldModifierKeys::ctrl) != 0;
        case Settings::shiftKey: return (heldKeys & HeldModifierKeys::shift) != 0;
        case Settings::commandKey: return (heldKeys & HeldModifierKeys::command) != 0;
        default: return false; // no bypass key chosen
    }
}

bool DownloadListener::readDownloadRequest(const std::string& body, DownloadRequest& request)
{
    // Without exceptions: a parse error gives a discarded value.
    const auto root = nlohmann::json::parse(withoutByteOrderMark(body), nullptr, false);
    if (root.is_discarded())
    {
        writeLog("Request is not valid JSON, ignoring");
        return false;
    }

    request.command = getJsonString(member(root, "command"), "add");

    const auto* links = member(root, "links");
    if (links == nullptr || ! links->is_array() || links->empty())
    {
        writeLog("Request contains no links, ignoring");
        return false;
    }

    if (links->size() > static_cast<std::size_t>(options.maxLinks))
    {
        writeLog("Request contains " + juce::String(static_cast<juce::int64>(links->size())) + " links, more than the "
            + juce::String(options.maxLinks) + " acted upon, ignoring");
        return false;
    }

    for (const auto& element : *links)
    {
        if (isUsableUrl(member(element, "url")))
            request.links.add(readLink(element));
        else
            writeLog("Request link without a usable URL, dropping it");
    }

    if (request.links.isEmpty())
    {
        writeLog("Request contains no usable links, ignoring");
        return false;
    }
    return true;
}

bool DownloadListener::postToMessageListeners(const DownloadRequest& request)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || threadShouldExit())
    {
        writeLog("Extension service is shutting down, ignoring request");
        return false;
    }

    const auto handling = readLinkHandling();
    const auto answer = std::make_shared<BrowserAnswer>();
    {
        // Taken on behalf of this thread, so that the wait ends when the thread is asked to stop.
        const juce::MessageManagerLock lock(this);
        if (! lock.lockWasGained() || messageManager->hasStopMessageBeenSent())
        {
            writeLog("Extension service is shutting down, ignoring request");
            return false;
        }

        if (messageListeners.isEmpty())
        {
            writeLog("No window takes browser requests yet, ignoring");
            return false;
        }

        for (auto* listener : messageListeners)
            listener->postMessage(new AddDownloadMessage(request, handling, answer));
    }

    // A dialog keeps the link on screen for the user; without one, only the stored row does.
    if (! waitsUntilStored(handling))
        return true;
    writeLog("Waiting until the window has stored the link");
    if (! servingForServer)
        return waitForStore(*answer);

    // Answered once the window has stored the link; meanwhile the next request is served.
    auto reply = server->replyLater();
    answerWaiter->add(answer, [reply](bool stored) {
        if (! stored)
            writeLog("The link was not stored; the browser keeps the download");
        std::string rawReply;
        sendJson(rawReply, stored ? takenJson : notTakenJson);
        reply(std::move(rawReply));
    });
    return true;
}

bool DownloadListener::waitForStore(BrowserAnswer& answer)
{
    const bool stored = answer.waitForAnswer(options.storeTimeout, [this] { return threadShouldExit(); });
    if (! stored)
        writeLog("The link was not stored; the browser keeps the download");
    return stored;
}

AddDownloadMessage::Handling DownloadListener::readLinkHandling()
{
    return options.readSetting("add_downloads_using_defaults").getIntValue() != 0
               ? AddDownloadMessage::Handling::addWithDefaults
               : AddDownloadMessage::Handling::openDialog;
}

bool DownloadListener::waitsUntilStored(AddDownloadMessage::Handling handling)
{
    // The message thread itself (only ever in tests) could never deliver what it waits for.
    return handling == AddDownloadMessage::Handling::addWithDefaults
           && ! juce::MessageManager::existsAndIsCurrentThread();
}

void DownloadListener::sendJson(std::string& response, const juce::String& text)
{
    const std::string body = text.toStdString();
    response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

juce::String DownloadListener::getJsonString(const nlohmann::json* node, const juce::String& defaultValue)
{
    if (node == nullptr || ! node->is_string())
        return defaultValue;
    const auto& text = node->get_ref<const std::string&>();
    return Utf8Text::fromBytes(text);
}
