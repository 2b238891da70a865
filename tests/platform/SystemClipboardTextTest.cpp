// The clipboard is the X11 CLIPBOARD selection only: text that is merely highlighted (PRIMARY)
// never counts, and an owner that does not answer costs a short wait at most.
#include <gtest/gtest.h>

#include "SystemClipboardText.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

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
        noAnswer
    };

    SelectionOwner(const char* selectionName, std::string utf8Bytes, Offers offersToUse = Offers::utf8AndLatin1,
                   std::string latin1BytesToUse = {})
        : display(XOpenDisplay(nullptr)),
          window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
          selection(XInternAtom(display, selectionName, False)),
          utf8String(XInternAtom(display, "UTF8_STRING", False)),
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
                    answer(event.xselectionrequest);
            }
            pollfd socket { ConnectionNumber(display), POLLIN, 0 };
            poll(&socket, 1, 10);
        }
    }

    void answer(const XSelectionRequestEvent& request)
    {
        if (offers == Offers::noAnswer)
            return;

        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;

        const std::string* bytes = nullptr;
        if (request.target == utf8String && offers == Offers::utf8AndLatin1)
            bytes = &utf8;
        else if (request.target == XA_STRING)
            bytes = &latin1;
        if (bytes != nullptr)
        {
            XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()));
            reply.property = request.property;
        }
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }

    Display* const display;
    const Window window;
    const Atom selection;
    const Atom utf8String;
    const std::string utf8;
    const std::string latin1;
    const Offers offers;
    bool owning = false;
    std::atomic<bool> stopping { false };
    std::thread serving;
};

bool hasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

const char* const copiedLink = "https://kel.example/caf\xc3\xa9.zip";
}

TEST(SystemClipboardText, ReadsWhatAnotherProgramCopied)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    {
        SelectionOwner owner("CLIPBOARD", copiedLink);
        ASSERT_TRUE(owner.owns());
        EXPECT_EQ(SystemClipboardText().getText(), juce::String::fromUTF8(copiedLink));
    }
    {
        // An owner that offers only Latin-1 text.
        SelectionOwner owner("CLIPBOARD", {}, SelectionOwner::Offers::latin1Only, "caf\xe9");
        ASSERT_TRUE(owner.owns());
        EXPECT_EQ(SystemClipboardText().getText(), juce::String::fromUTF8("caf\xc3\xa9"));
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
    EXPECT_EQ(clipboard.getText(), "");

    // An empty clipboard does not make the highlighted text stand in for it either.
    SelectionOwner empty("CLIPBOARD", "");
    ASSERT_TRUE(empty.owns());
    EXPECT_EQ(clipboard.getText(), "");
}

TEST(SystemClipboardText, AnOwnerThatNeverAnswersGivesNothingAndDoesNotSpoilTheNextRead)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    SystemClipboardText clipboard({}, 50);
    {
        SelectionOwner silent("CLIPBOARD", copiedLink, SelectionOwner::Offers::noAnswer);
        ASSERT_TRUE(silent.owns());
        EXPECT_EQ(clipboard.getText(), "");
    }
    SelectionOwner owner("CLIPBOARD", "https://kel.example/next");
    ASSERT_TRUE(owner.owns());
    EXPECT_EQ(clipboard.getText(), "https://kel.example/next");
}

TEST(SystemClipboardText, TextThisProgramCopiedIsReadBack)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    // The program's own window owns the clipboard then; reading must not wait for it to answer.
    SystemClipboardText clipboard;
    const auto text = juce::String::fromUTF8("[9:05:07] caf\xc3\xa9\nsecond line");
    clipboard.setText(text);
    EXPECT_EQ(clipboard.getText(), text);
    EXPECT_EQ(ClipboardText::system().getText(), text);
}

TEST(SystemClipboardText, WithoutADisplayTheClipboardIsEmpty)
{
    EXPECT_EQ(SystemClipboardText(":4711").getText(), "");
}
