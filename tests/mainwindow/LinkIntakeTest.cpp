#include "MainWindowTestSupport.h"

#include "AddDownloadMessage.h"
#include "DownloadListener.h"
#include "FakeHeldModifierKeys.h"
#include "LinkIntake.h"
#include "LocalPost.h"

#include "BrowserAnswer.h"
#include "DbStorage.h"
#include "LogCapture.h"

#include <algorithm>
#include <future>
#include <iostream>

namespace
{
DownloadRequest requestWith(std::initializer_list<DownloadRequest::Link> links)
{
    DownloadRequest request;
    for (const auto& link : links)
        request.links.add(link);
    return request;
}

// From here on, every store of the download order is counted (in the same transaction as the
// store): one per batch of added links.
void countOrderWrites()
{
    const juce::ScopedLock databaseLock(Db::getInstance()->lock);
    auto connection = DbStorage(Db::getDatabaseFile()).open();
    connection.execute("CREATE TABLE order_writes (n INTEGER)");
    for (const char* event : { "INSERT", "UPDATE" })
        connection.execute(std::string("CREATE TRIGGER count_order_") + event + " AFTER " + event
                           + " ON settings WHEN NEW.key = 'download_order' BEGIN INSERT INTO order_writes VALUES (1); END");
}

long long orderWrites()
{
    const juce::ScopedLock databaseLock(Db::getInstance()->lock);
    auto connection = DbStorage(Db::getDatabaseFile()).open();
    auto statement = connection.prepare("SELECT COUNT(*) FROM order_writes");
    long long count = 0;
    if (statement.step())
        statement.read(0, count);
    return count;
}

// A listener on a free port that takes every link and has it added without a dialog.
DownloadListener::Options takingWithDefaults()
{
    DownloadListener::Options options;
    options.port = 0;
    options.heldKeys = std::make_shared<FakeHeldModifierKeys>();
    options.readSetting = [](const juce::String& name) {
        return name == "intercept_mode" || name == "add_downloads_using_defaults" ? juce::String("1") : juce::String();
    };
    return options;
}

DownloadRequest::Link makeLink(const juce::String& url, const juce::String& filename = {})
{
    DownloadRequest::Link result;
    result.url = url;
    result.filename = filename;
    return result;
}
}

// The add-download dialog as a list of what was opened; a test closes it by hand.
class FakeAddDownloadDialogs : public AddDownloadDialogs
{
public:
    bool isOnScreen() const override { return onScreen; }
    void openEmpty() override { open("add"); }
    void openFor(const DownloadRequest::Link& link) override { open("add " + link.url); }

    juce::StringArray made;
    bool onScreen = false;

private:
    void open(const juce::String& what)
    {
        made.add(what);
        onScreen = true;
    }
};

constexpr auto withDefaults = AddDownloadMessage::Handling::addWithDefaults;
constexpr auto inDialog = AddDownloadMessage::Handling::openDialog;

// An intake over a real manager, with fake notices and dialog. Downloads added here must never
// start: the queue they go to is paused.
class IncomingLinks : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        manager->setQueuePaused(1, true);
    }

    void TearDown() override
    {
        intake.reset();
        MainWindowFixture::TearDown();
    }

    LinkIntake& makeIntake()
    {
        intake = std::make_unique<LinkIntake>(LinkIntake::Services { *manager, toasts, addDialogs, [this] { ++mainWindowShown; } });
        return *intake;
    }

    std::vector<DownloadStatus> downloads()
    {
        std::vector<DownloadStatus> result;
        for (const auto& id : managerOrder())
            result.push_back(*manager->findDownloadStatus(id));
        return result;
    }

    juce::StringArray sources()
    {
        juce::StringArray result;
        for (const auto& download : downloads())
            result.add(download.info.source);
        return result;
    }

    FakeAddDownloadDialogs addDialogs;
    std::unique_ptr<LinkIntake> intake;
};

TEST_F(IncomingLinks, BrowserLinkAddedWithTheDefaults)
{
    downloadsFolder().getChildFile("exists.bin").replaceWithText("old");
    Db::getInstance()->setLogin("files.example", "alice", "secret");
    Db::getInstance()->setLogin("bank.example", "bob", "bank-secret");

    auto withReferer = makeLink("http://files.example/r.bin");
    withReferer.referer = "https://pages.example/";
    auto withHeaders = makeLink("http://other.example/h.bin");
    withHeaders.headers.set("Cookie", "session=1");

    struct Case
    {
        const char* what;
        DownloadRequest::Link link;
        juce::String fileName;
        juce::String username;
        juce::String source = {}; // the link as stored and shown; empty: the link as it came
    };
    const std::vector<Case> cases {
        { "name given", makeLink("http://other.example/x/y.zip?x=1", "given.zip"), "given.zip", "" },
        { "name from the address", makeLink("http://other.example/path/report.pdf"), "report.pdf", "" },
        { "existing file", makeLink("http://other.example/exists.bin", "exists.bin"), "exists_1.bin", "" },
        { "referer", withReferer, "r.bin", "alice" },
        { "headers", withHeaders, "h.bin", "" },
        { "saved login of the host", makeLink("http://FILES.example:8080/s.bin"), "s.bin", "alice" },
        // The link's own login, never the one saved for the host it pretends to be.
        { "look-alike host", makeLink("https://bank.example:x@evil.example/f.bin"), "f.bin", "bank.example",
          "https://evil.example/f.bin" },
        // Its login is looked up under a host whose escapes decode to bytes that are not UTF-8.
        { "host not UTF-8 once decoded", makeLink("http://%80AAAA.example/g.bin"), "g.bin", "" },
    };

    auto& main = makeIntake();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        main.takeBrowserRequest(requestWith({ c.link }), withDefaults);
        ASSERT_TRUE(waitUntil([&] { return downloads().size() == i + 1; }, 20000)) << c.what;
        const auto added = downloads();
        const auto& info = added.back().info;
        EXPECT_EQ(info.source, c.source.isEmpty() ? c.link.url : c.source) << c.what;
        EXPECT_EQ(juce::File(info.destination), downloadsFolder().getChildFile(c.fileName)) << c.what;
        EXPECT_EQ(info.username, c.username) << c.what;
        EXPECT_EQ(info.referer, c.link.referer) << c.what;
        EXPECT_EQ(info.queueId, 1) << c.what;
        EXPECT_EQ(info.suggestedName, c.link.filename) << c.what << ": the browser's name is kept for the probe";
        ASSERT_EQ(toasts.shown.size(), i + 1) << c.what;
        EXPECT_EQ(toasts.shown.back().title, tr("Download_Added"));
        EXPECT_EQ(toasts.shown.back().message, c.fileName) << c.what;
    }
    EXPECT_EQ(downloads()[4].info.headers["Cookie"], "session=1");
    EXPECT_TRUE(addDialogs.made.isEmpty());

    toasts.click(0);
    EXPECT_EQ(mainWindowShown, 1);
}

TEST_F(IncomingLinks, RequestsWithoutExactlyOneLinkAddNothing)
{
    auto& main = makeIntake();
    LogCapture log;
    main.takeBrowserRequest(requestWith({ makeLink("http://a.example/1"), makeLink("http://a.example/2") }), withDefaults);
    main.takeBrowserRequest(requestWith({}), withDefaults);
    main.takeBrowserRequest(requestWith({}), inDialog);
    EXPECT_TRUE(managerOrder().isEmpty());
    EXPECT_TRUE(toasts.shown.empty());
    EXPECT_TRUE(addDialogs.made.isEmpty());
    EXPECT_TRUE(log.getLines().joinIntoString("\n").contains("without a link")) << log.getLines().joinIntoString("\n");
}

TEST_F(IncomingLinks, WithoutDefaultsEveryLinkGetsItsDialogInTurn)
{
    auto& main = makeIntake();

    for (const char* url : { "http://a.example/1", "http://a.example/2", "http://a.example/3" })
        main.handleMessage(AddDownloadMessage(requestWith({ makeLink(url) }), inDialog));
    EXPECT_EQ(addDialogs.made, juce::StringArray("add http://a.example/1"));
    EXPECT_EQ(main.getNumWaitingLinks(), 2);

    main.openNextWaitingLink();
    EXPECT_EQ(addDialogs.made.size(), 1) << "the open dialog keeps the user's input";

    for (int expected : { 2, 3 })
    {
        addDialogs.onScreen = false;
        main.openNextWaitingLink();
        EXPECT_EQ(addDialogs.made.size(), expected);
        EXPECT_EQ(addDialogs.made[expected - 1], "add http://a.example/" + juce::String(expected));
    }
    EXPECT_EQ(main.getNumWaitingLinks(), 0);
    EXPECT_TRUE(managerOrder().isEmpty());
}

TEST_F(IncomingLinks, DroppedText)
{
    struct Case
    {
        const char* what;
        juce::String text;
        juce::StringArray added;
    };
    const std::vector<Case> cases {
        { "LF", "http://a.example/1\nhttp://a.example/2", { "http://a.example/1", "http://a.example/2" } },
        { "CR LF", "http://a.example/1\r\nhttp://a.example/2\r\n", { "http://a.example/1", "http://a.example/2" } },
        { "blank lines and blanks around", "  http://a.example/1  \n\n \t \nhttp://a.example/2",
          { "http://a.example/1", "http://a.example/2" } },
        { "only blanks", "  \n \r\n\t", {} },
        { "prose", "please fetch\nthe file at example dot com", {} },
        { "control characters", juce::String("http://a.example/1") + juce::String::charToString(1) + "x", {} },
        { "quoted", "\"http://a.example/1\"", {} },
        { "link beside prose", "see this:\nftp://a.example/f.iso", { "ftp://a.example/f.iso" } },
    };

    auto& main = makeIntake();
    for (const auto& c : cases)
    {
        for (const auto& id : managerOrder())
            manager->removeDownload(id);
        ASSERT_TRUE(waitUntil([&] { return managerOrder().isEmpty(); }));

        main.addDroppedText(c.text);
        EXPECT_EQ(sources(), c.added) << c.what;
        for (const auto& download : downloads())
            EXPECT_EQ(juce::File(download.info.destination).getParentDirectory(), downloadsFolder()) << c.what;
    }
}

TEST_F(IncomingLinks, DroppedEntriesTakeOnlyLinks)
{
    Db::getInstance()->setLogin("a.example", "alice", "secret");
    auto& main = makeIntake();
    const juce::StringArray onlyPaths { "/home/user/file.txt", "file:///tmp/x" };
    EXPECT_FALSE(LinkIntake::hasLinksAmongDroppedEntries(onlyPaths));

    const juce::StringArray mixed { "/home/user/file.txt", "http://a.example/my file.zip" };
    EXPECT_TRUE(LinkIntake::hasLinksAmongDroppedEntries(mixed));
    // The drag's own text could not be read: the entries are taken as the framework decoded them.
    main.addDroppedEntries(mixed, juce::String());
    ASSERT_EQ(sources(), juce::StringArray("http://a.example/my%20file.zip"));
    EXPECT_EQ(downloads()[0].info.username, "alice");
}

TEST_F(IncomingLinks, ADroppedLinkListIsTakenAsTheBrowserOfferedIt)
{
    const juce::String signedLink = "http://a.example/signed.bin?sig=a%2Fb%2Bc%26d%23e";
    const juce::String spaced = "https://b.example/my%20file%2B1.zip";
    const juce::String offered = signedLink + "\r\n# dragged from a page\r\nfile:///tmp/local.txt\r\n" + spaced + "\r\n";
    // What the framework hands to the drop entry for that list: every %xx decoded.
    juce::StringArray decoded;
    for (const auto& line : juce::StringArray::fromLines(offered.trim()))
        decoded.add(juce::URL::removeEscapeChars(line.replace("+", "%2B").replace("file://", "")));

    auto& main = makeIntake();
    ASSERT_TRUE(LinkIntake::hasLinksAmongDroppedEntries(decoded));
    main.addDroppedEntries(decoded, offered);
    EXPECT_EQ(sources(), juce::StringArray(signedLink, spaced)) << "byte for byte, the remark and the local file left out";
}

// A drop whose own text was refused adds nothing, whatever the framework made of it, and the next
// drop is taken as usual.
TEST_F(IncomingLinks, ARefusedDropAddsNothingAndTheNextDropIsTaken)
{
    auto& main = makeIntake();
    const juce::StringArray framework("http://a.example/mangled.bin");
    main.addDroppedEntries(framework, std::nullopt);
    EXPECT_TRUE(managerOrder().isEmpty());

    main.addDroppedEntries(juce::StringArray("http://a.example/next.bin"), juce::String("http://a.example/next.bin\r\n"));
    EXPECT_EQ(sources(), juce::StringArray("http://a.example/next.bin"));
}

// Holds the message thread when the browser's request reaches it, before the intake gets its
// copy, until the listener waits or has answered; then runs the test's checks.
class HoldingWindow : public juce::MessageListener
{
public:
    void handleMessage(const juce::Message& message) override
    {
        // Left to the intake, which stores the link.
        if (const auto* add = dynamic_cast<const AddDownloadMessage*>(&message))
            const_cast<AddDownloadMessage*>(add)->takeAnswer();
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (! waitsOrAnswered() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep(5);
        whileHeld();
        held = true;
    }

    std::function<bool()> waitsOrAnswered;
    std::function<void()> whileHeld;
    bool held = false;
};

TEST_F(IncomingLinks, TheBrowserHearsOfALinkAddedWithoutADialogOnlyOnceItIsStored)
{
    auto& main = makeIntake();
    LogCapture log;
    const juce::String url = "http://127.0.0.1:9/end-to-end.bin";
    std::future<std::string> reply;
    const auto replied = [&reply] { return reply.valid() && reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    const auto stored = [url] {
        for (const auto& row : Db::getInstance()->getDownloads())
            if (row.source == url)
                return true;
        return false;
    };

    const auto options = takingWithDefaults();
    auto listenerOwner = std::make_unique<DownloadListener>(options);
    auto& listener = *listenerOwner;
    HoldingWindow holding;
    holding.waitsOrAnswered = [&] {
        return replied() || log.getLines().joinIntoString("\n").contains("Waiting until the window has stored");
    };
    holding.whileHeld = [&] {
        EXPECT_FALSE(replied()) << "the browser was answered while the link was not stored yet";
        EXPECT_FALSE(stored());
    };
    listener.messageListeners.add(&holding);
    listener.messageListeners.add(&main);
    listener.startThread();
    ASSERT_TRUE(listener.waitUntilListening(5000));
    const int port = listener.getListeningPort();

    const std::string body = R"({"links":[{"url":"http://127.0.0.1:9/end-to-end.bin"}]})";
    reply = std::async(std::launch::async, [port, body] { return postJsonToLocalPort(port, body); });

    const auto holdDeadline = juce::Time::getMillisecondCounter() + 20000;
    while (! holding.held && juce::Time::getMillisecondCounter() < holdDeadline)
        pump(5);
    ASSERT_TRUE(holding.held);

    // Released, the intake stores the link, and only then is the browser answered.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! replied() && juce::Time::getMillisecondCounter() < deadline)
        pump(5);
    ASSERT_TRUE(replied());
    EXPECT_TRUE(stored());
    const auto answer = reply.get();
    EXPECT_NE(answer.find("true"), std::string::npos) << answer;
    listener.messageListeners.removeAllInstancesOf(&holding);
    listener.messageListeners.removeAllInstancesOf(&main);
    listenerOwner.reset();
}

TEST_F(IncomingLinks, BrowserLinksOfOneTurnAreStoredTogetherAndAnswered)
{
    auto& main = makeIntake();
    countOrderWrites();

    std::vector<std::shared_ptr<BrowserAnswer>> answers;
    for (const char* url : { "http://a.example/1.bin", "http://a.example/2.bin", "http://a.example/3.bin" })
    {
        answers.push_back(std::make_shared<BrowserAnswer>());
        main.postMessage(new AddDownloadMessage(requestWith({ makeLink(url) }), withDefaults, answers.back()));
    }
    ASSERT_TRUE(waitUntil([&] { return downloads().size() == 3; }, 20000));
    EXPECT_EQ(orderWrites(), 1) << "one batch for the links of one turn";
    for (auto& answer : answers)
        EXPECT_TRUE(answer->waitForAnswer(std::chrono::milliseconds(0), {}));
    EXPECT_EQ(toasts.shown.size(), 3u);

    // A row that cannot be stored is no success for the browser, which then keeps the link: kel
    // neither lists nor fetches it, so the file is not downloaded twice.
    {
        LogCapture dropLog;
        DatabaseBlock block;
        auto failing = std::make_shared<BrowserAnswer>();
        main.postMessage(new AddDownloadMessage(requestWith({ makeLink("http://a.example/4.bin") }), withDefaults, failing));
        ASSERT_TRUE(waitUntil([&] { return dropLog.getLines().joinIntoString("\n").contains("could not be stored"); }, 20000));
        EXPECT_FALSE(failing->waitForAnswer(std::chrono::milliseconds(0), {}));
    }
    EXPECT_EQ(downloads().size(), 3u);
    EXPECT_FALSE(sources().contains("http://a.example/4.bin"));
    EXPECT_EQ(toasts.shown.size(), 3u) << "nothing was added";

    // The browser was told to keep the download (the wait ran out): the link is not added too.
    auto late = std::make_shared<BrowserAnswer>();
    EXPECT_FALSE(late->waitForAnswer(std::chrono::milliseconds(0), {}));
    LogCapture log;
    main.postMessage(new AddDownloadMessage(requestWith({ makeLink("http://a.example/late.bin") }), withDefaults, late));
    ASSERT_TRUE(waitUntil([&] { return log.getLines().joinIntoString("\n").contains("left to the browser"); }, 20000));
    EXPECT_FALSE(sources().contains("http://a.example/late.bin"));
}

namespace
{
// The database file's change counter: one more for every transaction that changed it.
juce::uint32 databaseChangeCounter()
{
    juce::MemoryBlock header;
    juce::FileInputStream(Db::getDatabaseFile()).readIntoMemoryBlock(header, 28);
    const auto* bytes = static_cast<const juce::uint8*>(header.getData());
    return header.getSize() < 28 ? 0u : juce::ByteOrder::bigEndianInt(bytes + 24);
}

struct BurstFigures
{
    juce::uint32 transactions = 0; // of the whole program meanwhile
    long long batches = 0;
    int taken = 0;
    std::vector<double> answerSeconds; // from the send, in order of arrival
};
}

// Requests sent at once by a browser, each answered only once its link is stored: the listener
// must not hold one request while the window stores another, so that the links arrive together
// and are stored in one batch.
TEST_F(IncomingLinks, SimultaneousBrowserLinksAreStoredInOneBatchAndAnsweredTogether)
{
    auto& main = makeIntake();
    const auto options = takingWithDefaults();
    auto listener = std::make_unique<DownloadListener>(options);
    listener->messageListeners.add(&main);
    listener->startThread();
    ASSERT_TRUE(listener->waitUntilListening(5000));
    const int port = listener->getListeningPort();

    const auto sendBurst = [&](int count, const juce::String& tag) {
        BurstFigures figures;
        const auto listedBefore = downloads().size();
        const auto counterBefore = databaseChangeCounter();
        const auto batchesBefore = orderWrites();
        const auto start = std::chrono::steady_clock::now();
        const auto secondsSince = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        // Every connection is open before the first request goes, and the requests go out
        // together from this thread: the listener sees them at the same moment, however slowly
        // a loaded machine would start as many client threads.
        std::vector<std::unique_ptr<juce::StreamingSocket>> sockets;
        for (int index = 0; index < count; ++index)
        {
            sockets.push_back(std::make_unique<juce::StreamingSocket>());
            EXPECT_TRUE(sockets.back()->connect("127.0.0.1", port, 5000));
        }
        for (int index = 0; index < count; ++index)
        {
            const auto body = R"({"links":[{"url":"http://127.0.0.1:9/)" + tag.toStdString() + "-"
                            + std::to_string(index) + R"(.bin"}]})";
            const auto request = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                               + "\r\nContent-Type: application/json\r\nContent-Length: "
                               + std::to_string(body.size()) + "\r\n\r\n" + body;
            sockets[(size_t) index]->write(request.data(), (int) request.size());
        }
        std::vector<std::string> replies((size_t) count);
        std::vector<bool> done((size_t) count, false);
        int answered = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (answered < count && juce::Time::getMillisecondCounter() < deadline)
        {
            pump(1);
            for (size_t index = 0; index < sockets.size(); ++index)
            {
                if (done[index] || sockets[index]->waitUntilReady(true, 0) != 1)
                    continue;
                char buffer[1024];
                const int got = sockets[index]->read(buffer, sizeof(buffer), false);
                if (got > 0)
                    replies[index].append(buffer, (size_t) got);
                if (got <= 0 || replies[index].find('}') != std::string::npos)
                {
                    done[index] = true;
                    ++answered;
                    figures.answerSeconds.push_back(secondsSince());
                    figures.taken += replies[index].find("true") != std::string::npos ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(answered, count);
        if (figures.answerSeconds.empty())
            return figures;
        std::sort(figures.answerSeconds.begin(), figures.answerSeconds.end());
        figures.transactions = databaseChangeCounter() - counterBefore;
        figures.batches = orderWrites() - batchesBefore;
        std::cout << count << " simultaneous requests: " << figures.transactions << " transactions in "
                  << figures.batches << " batch(es), answers median "
                  << figures.answerSeconds[figures.answerSeconds.size() / 2] << " s, first "
                  << figures.answerSeconds.front() << " s, last " << figures.answerSeconds.back() << " s" << std::endl;
        EXPECT_EQ(downloads().size(), listedBefore + (size_t) figures.taken);
        return figures;
    };

    // One batch stores the rows and the order, a transaction each, for one link as for many.
    // (The change counter also counts whatever else the program stores meanwhile, so the
    // batches are counted by their order writes.)
    countOrderWrites();
    const auto one = sendBurst(1, "one");
    EXPECT_EQ(one.taken, 1);
    EXPECT_EQ(one.batches, 1);
    const auto figures = sendBurst(20, "burst");
    EXPECT_EQ(figures.taken, 20);
    EXPECT_EQ(downloads().size(), 21u);
    // A request that waits for its store once held up the next one, so each link was a batch of
    // its own. Now they arrive together: one batch where the message thread is quick, a few
    // where a loaded machine spreads their arrival beyond the window's gathering time.
    EXPECT_LT(figures.batches, 10) << "each request waited for the store of the one before";

    // Further sizes for measuring, e.g. KEL_BROWSER_BURSTS=200.
    for (const auto& size : juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("KEL_BROWSER_BURSTS", {}), ",", {}))
        sendBurst(size.getIntValue(), "measured-" + size);

    listener->messageListeners.removeAllInstancesOf(&main);
    listener.reset();
}
