// The clipboard is the X11 CLIPBOARD selection only: text that is merely highlighted (PRIMARY)
// never counts, and an owner that is slow or never answers holds up nothing.
#include <gtest/gtest.h>

#include "SystemClipboardText.h"
#include "TestSelectionOwner.h"

#include <juce_events/juce_events.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace
{
// Another program on the test's X display that owns one selection and answers requests for it
// from a thread of its own.
class SelectionOwner
{
public:
    enum class Offers
    {
        utf8AndLatin1,
        latin1Only,
        noAnswer,
        // Keeps every request, with the text it has then, until release, or until it is set
        // to answer at once: then, back from a hang, it answers the kept ones after the next.
        whenReleased,
        // Announces a transfer in chunks (INCR); each deletion of such a property is taken as
        // the call for the next chunk, which it writes late: after its next answer.
        inChunks
    };

    SelectionOwner(const char* selectionName, std::string utf8Bytes, Offers offersToUse = Offers::utf8AndLatin1,
                   std::string latin1BytesToUse = {})
        : display(XOpenDisplay(nullptr)),
          window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
          selection(XInternAtom(display, selectionName, False)),
          utf8String(XInternAtom(display, "UTF8_STRING", False)),
          incremental(XInternAtom(display, "INCR", False)),
          utf8(std::move(utf8Bytes)),
          latin1(latin1BytesToUse.empty() ? utf8 : std::move(latin1BytesToUse)),
          offers(offersToUse)
    {
        XSetSelectionOwner(display, selection, window, CurrentTime);
        XSync(display, False);
        owning = XGetSelectionOwner(display, selection) == window;
        serving = std::thread([this] { serve(); });
    }

    ~SelectionOwner()
    {
        stopping = true;
        serving.join();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    bool owns() const { return owning; }

    // The text later requests get.
    void setText(std::string utf8Bytes)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        utf8 = latin1 = std::move(utf8Bytes);
    }

    // How later requests are answered; chunks already under way go on.
    void setOffers(Offers offersToUse)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        offers = offersToUse;
    }

    int getNumChunksSent() const { return chunksSent; }

    int getNumHeld() const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return (int) held.size();
    }

    // Answers the requests kept so far, oldest first.
    void release()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        releasing = true;
    }

    // Leaves the selection without an owner.
    static void clear(const char* selectionName)
    {
        auto* display = XOpenDisplay(nullptr);
        XSetSelectionOwner(display, XInternAtom(display, selectionName, False), None, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }

private:
    void serve()
    {
        while (!stopping)
        {
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest)
                    take(event.xselectionrequest);
                else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
                    noteDeleted(event.xproperty);
            }
            answerHeldOnRelease();
            pollfd socket { ConnectionNumber(display), POLLIN, 0 };
            poll(&socket, 1, 10);
        }
    }

    struct HeldRequest
    {
        XSelectionRequestEvent request;
        std::string text;
    };

    void take(const XSelectionRequestEvent& request)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (offers == Offers::noAnswer)
            return;
        if (offers == Offers::whenReleased)
            held.push_back({ request, utf8 });
        else if (offers == Offers::inChunks)
            announceChunks(request);
        else
        {
            answer(request, utf8, latin1);
            answerKept();
        }
    }

    struct Transfer
    {
        Window requestor;
        Atom property;
        Atom type;
        bool due = false;
    };

    void announceChunks(const XSelectionRequestEvent& request)
    {
        XSelectInput(display, request.requestor, PropertyChangeMask);
        const long size = 1 << 22;
        XChangeProperty(display, request.requestor, request.property, incremental, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        transfers.push_back({ request.requestor, request.property, request.target });
        notifyRequestor(display, request, request.property);
        sendDueChunks();
    }

    void noteDeleted(const XPropertyEvent& deleted)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        for (auto& transfer : transfers)
            if (transfer.requestor == deleted.window && transfer.property == deleted.atom)
                transfer.due = true;
    }

    void sendDueChunks()
    {
        for (auto& transfer : transfers)
            if (transfer.due)
            {
                transfer.due = false;
                XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(chunkText.data()), (int) chunkText.size());
                ++chunksSent;
            }
        XFlush(display);
    }

    void answerHeldOnRelease()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (! releasing)
            return;
        answerKept();
        releasing = false;
    }

    void answerKept()
    {
        for (const auto& kept : held)
            answer(kept.request, kept.text, kept.text);
        held.clear();
    }

    void answer(const XSelectionRequestEvent& request, const std::string& utf8Text, const std::string& latin1Text)
    {
        const std::string* bytes = nullptr;
        if (request.target == utf8String && offers != Offers::latin1Only)
            bytes = &utf8Text;
        else if (request.target == XA_STRING)
            bytes = &latin1Text;
        if (bytes != nullptr)
        {
            XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()));
        }
        notifyRequestor(display, request, bytes != nullptr ? request.property : None);
        sendDueChunks();
    }

    Display* const display;
    const Window window;
    const Atom selection;
    const Atom utf8String;
    const Atom incremental;
    mutable std::mutex mutex;
    std::string utf8;
    std::string latin1;
    Offers offers;
    std::vector<HeldRequest> held;
    std::vector<Transfer> transfers;
    const std::string chunkText = "https://kel.example/stale-chunk";
    std::atomic<int> chunksSent { 0 };
    bool releasing = false;
    bool owning = false;
    std::atomic<bool> stopping { false };
    std::thread serving;
};

bool hasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

const char* const copiedLink = "https://kel.example/caf\xc3\xa9.zip";

// Asks for the text and runs the message loop until it arrives; "<none>" when the owner did
// not answer in time, "<no delivery>" when nothing came at all.
template <typename Clipboard>
juce::String readNow(Clipboard&& clipboard)
{
    std::optional<std::optional<juce::String>> arrived;
    clipboard.readText([&arrived](const std::optional<juce::String>& text) { arrived = text; });
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! arrived.has_value() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    if (! arrived.has_value())
        return "<no delivery>";
    return arrived->value_or("<none>");
}

template <typename Condition>
bool eventually(Condition condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}
}

TEST(SystemClipboardText, ReadsWhatAnotherProgramCopied)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    {
        SelectionOwner owner("CLIPBOARD", copiedLink);
        ASSERT_TRUE(owner.owns());
        EXPECT_EQ(readNow(SystemClipboardText()), juce::String::fromUTF8(copiedLink));
    }
    {
        // An owner that offers only Latin-1 text.
        SelectionOwner owner("CLIPBOARD", {}, SelectionOwner::Offers::latin1Only, "caf\xe9");
        ASSERT_TRUE(owner.owns());
        EXPECT_EQ(readNow(SystemClipboardText()), juce::String::fromUTF8("caf\xc3\xa9"));
    }
    // Bytes offered as UTF-8 that are not well-formed are refused, and not read again as Latin-1.
    for (const std::string bytes : { "https://kel.example/\xed\xa0\x80.zip", "https://kel.example/\xc1\x81.zip",
                                     "https://kel.example/caf\xe9.zip" })
    {
        SelectionOwner owner("CLIPBOARD", bytes);
        ASSERT_TRUE(owner.owns());
        EXPECT_EQ(readNow(SystemClipboardText()), "") << bytes;
    }
}

TEST(SystemClipboardText, HighlightedTextIsNeverRead)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    SelectionOwner highlighted("PRIMARY", copiedLink);
    ASSERT_TRUE(highlighted.owns());
    SelectionOwner::clear("CLIPBOARD");
    SystemClipboardText clipboard;
    EXPECT_EQ(readNow(clipboard), "");

    // An empty clipboard does not make the highlighted text stand in for it either.
    SelectionOwner empty("CLIPBOARD", "");
    ASSERT_TRUE(empty.owns());
    EXPECT_EQ(readNow(clipboard), "");
}

TEST(SystemClipboardText, AnOwnerThatNeverAnswersHoldsUpNothingAndDoesNotSpoilTheNextRead)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    SystemClipboardText clipboard({}, 300);
    {
        SelectionOwner silent("CLIPBOARD", copiedLink, SelectionOwner::Offers::noAnswer);
        ASSERT_TRUE(silent.owns());

        std::optional<std::optional<juce::String>> answer;
        bool otherWorkDone = false;
        clipboard.readText([&answer](const std::optional<juce::String>& text) { answer = text; });
        juce::MessageManager::callAsync([&] { otherWorkDone = ! answer.has_value(); });
        ASSERT_TRUE(eventually([&] { return answer.has_value(); }));
        EXPECT_TRUE(otherWorkDone) << "the message loop went on while the owner kept silent";
        EXPECT_FALSE(answer->has_value()) << "no answer is no text";
    }
    SelectionOwner owner("CLIPBOARD", "https://kel.example/next");
    ASSERT_TRUE(owner.owns());
    EXPECT_EQ(readNow(clipboard), "https://kel.example/next");
}

TEST(SystemClipboardText, ALateAnswerIsNeverTakenForANewerRead)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    SystemClipboardText clipboard({}, 300);
    SelectionOwner owner("CLIPBOARD", "https://kel.example/old", SelectionOwner::Offers::whenReleased);
    ASSERT_TRUE(owner.owns());
    EXPECT_EQ(readNow(clipboard), "<none>") << "the first read is given up";

    owner.setText("https://kel.example/new");
    juce::String second = "<no delivery>";
    clipboard.readText([&second](const std::optional<juce::String>& text) { second = text.value_or("<none>"); });
    ASSERT_TRUE(eventually([&] { return owner.getNumHeld() == 2; }));
    owner.release(); // the first read's answer comes now, before the second's
    ASSERT_TRUE(eventually([&] { return second != "<no delivery>"; }));
    EXPECT_EQ(second, "https://kel.example/new");
}

TEST(SystemClipboardText, AnOwnerBackFromAHangSpoilsNoLaterRead)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    SystemClipboardText clipboard({}, 300);
    SelectionOwner owner("CLIPBOARD", "https://kel.example/old", SelectionOwner::Offers::whenReleased);
    ASSERT_TRUE(owner.owns());
    EXPECT_EQ(readNow(clipboard), "<none>");
    EXPECT_EQ(readNow(clipboard), "<none>");
    ASSERT_TRUE(eventually([&] { return owner.getNumHeld() == 2; }));

    // Back, it answers the new read and then, late, the two given up.
    owner.setText("https://kel.example/new");
    owner.setOffers(SelectionOwner::Offers::utf8AndLatin1);
    EXPECT_EQ(readNow(clipboard), "https://kel.example/new");
    EXPECT_EQ(owner.getNumHeld(), 0) << "the late answers were sent";
    EXPECT_EQ(readNow(clipboard), "https://kel.example/new");
}

TEST(SystemClipboardText, ATransferInChunksIsGivenUpWithoutSpoilingTheNextRead)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    SystemClipboardText clipboard;
    SelectionOwner owner("CLIPBOARD", "https://kel.example/huge", SelectionOwner::Offers::inChunks);
    ASSERT_TRUE(owner.owns());
    EXPECT_EQ(readNow(clipboard), "") << "a text sent in chunks is too large for a link";

    // A link copied next: chunks of the refused transfer must land nowhere this read looks.
    owner.setOffers(SelectionOwner::Offers::utf8AndLatin1);
    owner.setText("https://kel.example/new");
    EXPECT_EQ(readNow(clipboard), "https://kel.example/new");
    EXPECT_EQ(readNow(clipboard), "https://kel.example/new");
    EXPECT_EQ(owner.getNumChunksSent(), 0) << "the transfer was never called for";
}

TEST(SystemClipboardText, ACopyChangesTheChangeCountAndTellsTheListenerAndNothingElseDoes)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    SystemClipboardText clipboard;
    int changesTold = 0;
    clipboard.setChangeListener([&changesTold] { ++changesTold; });
    readNow(clipboard); // the reader is up and follows the owner
    const auto before = clipboard.getChangeCount();
    EXPECT_EQ(clipboard.getChangeCount(), before) << "asking again is no change";
    juce::MessageManager::getInstance()->runDispatchLoopUntil(600);
    EXPECT_EQ(changesTold, 0) << "nothing was copied: the watcher may sleep";

    SelectionOwner owner("CLIPBOARD", "https://kel.example/copied");
    ASSERT_TRUE(owner.owns());
    EXPECT_TRUE(eventually([&] { return clipboard.getChangeCount() != before && changesTold > 0; }));

    clipboard.setChangeListener({});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    const int toldBefore = changesTold;
    const auto countBefore = clipboard.getChangeCount();
    SelectionOwner next("CLIPBOARD", "https://kel.example/next");
    ASSERT_TRUE(next.owns());
    EXPECT_TRUE(eventually([&] { return clipboard.getChangeCount() != countBefore; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(changesTold, toldBefore) << "a removed listener is told nothing";
}

TEST(SystemClipboardText, TextThisProgramCopiedIsReadBack)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    // The program's own window owns the clipboard then; reading must not wait for it to answer.
    SystemClipboardText clipboard;
    const auto text = juce::String::fromUTF8("[9:05:07] caf\xc3\xa9\nsecond line");
    clipboard.setText(text);
    EXPECT_EQ(readNow(clipboard), text);
    EXPECT_EQ(readNow(ClipboardText::system()), text);
}

TEST(SystemClipboardText, WithoutADisplayTheClipboardIsEmpty)
{
    EXPECT_EQ(readNow(SystemClipboardText(":4711")), "");
}
