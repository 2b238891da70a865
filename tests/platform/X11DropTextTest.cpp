// A link list dragged from a browser is read as the browser offered it, not as the framework
// decodes it into file names.
#include <gtest/gtest.h>

#include "TestSelectionOwner.h"
#include "X11DropText.h"

#include <cstdlib>
#include <functional>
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

    bool isInterestedInFileDrag(const juce::StringArray&) override { return true; }

    void filesDropped(const juce::StringArray& files, int, int) override
    {
        droppedFiles = files;
        offeredText = X11DropText::readLastDrop(*this);
        ++drops;
    }

    Window window() { return (Window) (juce::pointer_sized_uint) getPeer()->getNativeHandle(); }

    juce::StringArray droppedFiles;
    juce::String offeredText;
    int drops = 0;
};

bool waitFor(const std::function<bool()>& condition)
{
    // Generous: it only bounds a hang on a loaded machine.
    for (int i = 0; i < 500 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    return condition();
}

bool hasDisplay()
{
    return std::getenv("DISPLAY") != nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Drags the list from another program and drops it onto the target's centre.
void dragAndDrop(DropTarget& target, const std::string& uriList)
{
    const int dropsBefore = target.drops;
    BrowserDrag drag(uriList);
    const auto centre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    ASSERT_TRUE(waitFor([&] { return target.isShowing() && target.getScreenBounds().contains(centre); }));
    drag.enterAndMoveOver(target.window(), centre);
    ASSERT_TRUE(waitFor([&] { return drag.wasAskedForTheList(); }));
    drag.drop(target.window());
    ASSERT_TRUE(waitFor([&] { return target.drops == dropsBefore + 1; }));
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
    EXPECT_EQ(target.offeredText.toStdString(), offered);
    // What the framework itself hands over has lost the difference between "/" and "%2F".
    EXPECT_TRUE(target.droppedFiles.contains("https://kel.example/signed.bin?sig=a/b+c&d#e&x=a+b"))
        << target.droppedFiles.joinIntoString(" | ");
}

// A list that cannot be taken as offered is no text at all, so the caller goes by the framework's
// file names rather than by a list whose last link lost its end, or by mangled bytes.
TEST(X11DropText, AListLongerThanTheReadLimitOrNotUtf8IsNotTaken)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    struct Row
    {
        const char* what;
        std::string offered;
    };
    const Row rows[] = {
        { "past the 4 MiB read limit",
          "https://kel.example/first.bin?pad=" + std::string(4 << 20, 'x') + "\r\nhttps://kel.example/last.bin\r\n" },
        { "not UTF-8", "https://kel.example/caf\xe9.bin\r\n" },
    };
    DropTarget target;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(dragAndDrop(target, row.offered));
        EXPECT_FALSE(target.droppedFiles.isEmpty()) << "the framework still has its file names";
        EXPECT_TRUE(target.offeredText.isEmpty()) << "took " << target.offeredText.length() << " characters";
    }
}

