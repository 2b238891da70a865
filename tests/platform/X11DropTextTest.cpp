// A link list dragged from a browser is read as the browser offered it, not as the framework
// decodes it into file names.
#include <gtest/gtest.h>

#include "TestSelectionOwner.h"
#include "X11DropText.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace
{
// Another program on the test's X display that drags a text/uri-list onto a window with the
// drag-and-drop protocol a browser uses; the window asks the drag's selection owner for the data.
class BrowserDrag
{
public:
    explicit BrowserDrag(std::string uriList)
        : owner("XdndSelection", { { "text/uri-list", std::move(uriList) } }), display(XOpenDisplay(nullptr))
    {
    }

    ~BrowserDrag() { XCloseDisplay(display); }

    void enterAndMoveOver(Window target, juce::Point<int> screenPosition)
    {
        const auto source = (long) owner.getWindow();
        send(target, "XdndEnter", { source, 3L << 24, (long) XInternAtom(display, "text/uri-list", False), 0, 0 });
        send(target, "XdndPosition", { source, 0, (long) ((screenPosition.x << 16) | screenPosition.y), CurrentTime,
                                       (long) XInternAtom(display, "XdndActionCopy", False) });
    }

    void drop(Window target) { send(target, "XdndDrop", { (long) owner.getWindow(), 0, CurrentTime, 0, 0 }); }

    bool wasAskedForTheList() const { return owner.wasAsked(); }
    bool wasToldTheDropFinished() const { return owner.getFinishedDrops() > 0; }

private:
    void send(Window target, const char* type, std::initializer_list<long> data)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(display, type, False);
        event.xclient.format = 32;
        int i = 0;
        for (auto value : data)
            event.xclient.data.l[i++] = value;
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
    }

    TestSelectionOwner owner;
    Display* const display;
};

// A window that takes dropped files and, while the drop is handled, reads the drag's own text.
struct DropTarget : juce::Component, juce::FileDragAndDropTarget
{
    DropTarget()
    {
        // The whole work area: wherever the window manager puts it, the screen's centre is on it.
        setBounds(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
        addToDesktop(0);
        setVisible(true);
    }

    ~DropTarget() override { removeFromDesktop(); }

    bool isInterestedInFileDrag(const juce::StringArray& files) override
    {
        return ! onlyLinks || files.joinIntoString("\n").contains("://");
    }

    void filesDropped(const juce::StringArray& files, int, int) override
    {
        droppedFiles = files;
        offeredText = X11DropText::readLastDrop(*this);
        ++drops;
    }

    Window window() { return (Window) (juce::pointer_sized_uint) getPeer()->getNativeHandle(); }

    bool onlyLinks = false; // takes only drags that hold a link, as the main window does
    juce::StringArray droppedFiles;
    std::optional<juce::String> offeredText;
    int drops = 0;
};

bool waitFor(const std::function<bool()>& condition)
{
    // Generous: it only bounds a hang on a loaded machine.
    for (int i = 0; i < 500 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    return condition();
}

std::string repeated(const std::string& bytes, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += bytes;
    return result;
}

bool hasDisplay()
{
    return std::getenv("DISPLAY") != nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Drags the list from another program and drops it onto the target's centre; the target either
// takes the drop or refuses it, and in both cases tells the drag that it is done.
void dragAndDrop(DropTarget& target, const std::string& uriList, bool taken = true)
{
    const int dropsBefore = target.drops;
    BrowserDrag drag(uriList);
    const auto centre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    ASSERT_TRUE(waitFor([&] { return target.isShowing() && target.getScreenBounds().contains(centre); }));
    drag.enterAndMoveOver(target.window(), centre);
    ASSERT_TRUE(waitFor([&] { return drag.wasAskedForTheList(); }));
    drag.drop(target.window());
    ASSERT_TRUE(waitFor([&] { return drag.wasToldTheDropFinished(); }));
    ASSERT_TRUE(waitFor([&] { return target.drops == dropsBefore + (taken ? 1 : 0); }));
}
}

TEST(X11DropText, ReadsTheLinkListAsTheDragOfferedIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    const std::string offered = "https://kel.example/signed.bin?sig=a%2Fb%2Bc%26d%23e&x=a+b\r\n"
                                "# dragged from a page\r\n"
                                "https://kel.example/caf%C3%A9%20menu.pdf\r\n";
    DropTarget target;
    EXPECT_EQ(X11DropText::readLastDrop(target), "") << "nothing dropped yet";

    ASSERT_NO_FATAL_FAILURE(dragAndDrop(target, offered));
    ASSERT_TRUE(target.offeredText.has_value());
    EXPECT_EQ(target.offeredText->toStdString(), offered);
    // What the framework itself hands over has lost the difference between "/" and "%2F".
    EXPECT_TRUE(target.droppedFiles.contains("https://kel.example/signed.bin?sig=a/b+c&d#e&x=a+b"))
        << target.droppedFiles.joinIntoString(" | ");
}

// A list longer than the read limit is not taken, so the caller goes by the framework's file names
// rather than by a list whose last link lost its end.
TEST(X11DropText, AListLongerThanTheReadLimitIsNotTaken)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    const std::string offered =
        "https://kel.example/first.bin?pad=" + std::string(4 << 20, 'x') + "\r\nhttps://kel.example/last.bin\r\n";
    DropTarget target;
    ASSERT_NO_FATAL_FAILURE(dragAndDrop(target, offered));
    EXPECT_FALSE(target.droppedFiles.isEmpty()) << "the framework still has its file names";
    ASSERT_TRUE(target.offeredText.has_value());
    EXPECT_TRUE(target.offeredText->isEmpty()) << "took " << target.offeredText->length() << " characters";
}

// Bytes that are not well-formed UTF-8 are refused before any text is made of them, and the next
// drop is taken as usual.
TEST(X11DropText, ADropThatIsNotUtf8IsRefusedAndTheNextOneIsTaken)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    struct Row
    {
        const char* what;
        std::string offered;
    };
    const Row rows[] = {
        { "Latin-1", "https://kel.example/caf\xe9.bin\r\n" },
        { "stray byte", std::string("\x61\xff\x2b\x0a") },
        { "sequence broken off", "http://127.0.0.1:1/r/1/a\xc3(\r\n" },
        { "overlong forms", "http://127.0.0.1:1/a" + repeated("\xc1\x81", 20) + std::string(40, 'B') + "\r\n" },
        { "surrogate", "https://kel.example/\xed\xa0\x80.bin\r\n" },
    };
    const std::string plain = "https://kel.example/plain.bin\r\n";
    DropTarget target;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(dragAndDrop(target, row.offered, false));
        ASSERT_NO_FATAL_FAILURE(dragAndDrop(target, plain));
        EXPECT_EQ(target.droppedFiles, juce::StringArray("https://kel.example/plain.bin"));
        ASSERT_TRUE(target.offeredText.has_value());
        EXPECT_EQ(target.offeredText->toStdString(), plain);
    }

    // Escapes of bytes that are not UTF-8 are a link's own business: the drop is taken as offered.
    const std::string escapes = "https://kel.example/%ff+%c1%81.bin\r\n";
    ASSERT_NO_FATAL_FAILURE(dragAndDrop(target, escapes));
    ASSERT_TRUE(target.offeredText.has_value());
    EXPECT_EQ(target.offeredText->toStdString(), escapes);
}


// A drop the window did not want (a local file where links are taken) leaves it ready for the
// next drag, which is asked about afresh.
TEST(X11DropText, ADropNobodyTookDoesNotStopTheNextOne)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    DropTarget target;
    target.onlyLinks = true;
    const std::string plain = "https://kel.example/plain.bin\r\n";
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(dragAndDrop(target, "file:///home/user/notes.txt\r\n", false));
        ASSERT_NO_FATAL_FAILURE(dragAndDrop(target, plain));
        ASSERT_TRUE(target.offeredText.has_value());
        EXPECT_EQ(target.offeredText->toStdString(), plain);
    }
}
