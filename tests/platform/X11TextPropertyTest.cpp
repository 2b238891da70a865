// Texts left in a window's property by another program (a copy's answer, a drag's data) are read
// with one size limit and one encoding rule.
#include <gtest/gtest.h>

#include "X11TextProperty.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace
{
class PropertyWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "needs an X display";
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        property = XInternAtom(display, "KEL_TEXT_PROPERTY_TEST", False);
    }

    void TearDown() override
    {
        if (display == nullptr)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void set(const char* typeName, const std::string& bytes)
    {
        XChangeProperty(display, window, property, XInternAtom(display, typeName, False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    }

    X11TextProperty::Reading read() { return X11TextProperty::read(display, window, property); }

    Display* display = nullptr;
    Window window = None;
    Atom property = None;
};
}

TEST_F(PropertyWindow, StringIsLatin1AndEveryOtherTypeMustBeWellFormedUtf8)
{
    using Outcome = X11TextProperty::Outcome;
    struct Row
    {
        const char* type;
        std::string bytes;
        Outcome outcome;
        juce::String text;
    };
    const auto cafe = juce::String("https://kel.example/caf") + juce::juce_wchar(0xe9) + ".bin";
    const Row rows[] = {
        { "UTF8_STRING", "https://kel.example/caf\xc3\xa9.bin", Outcome::text, cafe },
        { "STRING", "https://kel.example/caf\xe9.bin", Outcome::text, cafe },
        { "text/uri-list", "https://kel.example/a%2Fb.bin\r\n", Outcome::text, "https://kel.example/a%2Fb.bin\r\n" },
        { "UTF8_STRING", "https://kel.example/caf\xe9.bin", Outcome::notUtf8, {} },
        { "text/uri-list", std::string("\x61\xff\x2b\x0a"), Outcome::notUtf8, {} },
        { "UTF8_STRING", std::string("first\0second", 12), Outcome::text, "first" },
        { "STRING", std::string("first\0second", 12), Outcome::text, "first" },
        { "UTF8_STRING", "", Outcome::text, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.type) + " " + row.bytes);
        set(row.type, row.bytes);
        const auto reading = read();
        EXPECT_EQ(reading.outcome, row.outcome);
        EXPECT_EQ(reading.text, row.text);
    }
}

TEST_F(PropertyWindow, ATextOverTheLimitOrSentInChunksIsNotRead)
{
    using Outcome = X11TextProperty::Outcome;
    const auto limit = static_cast<size_t>(X11TextProperty::maxBytes);

    set("UTF8_STRING", std::string(limit, 'x'));
    const auto atTheLimit = read();
    EXPECT_EQ(atTheLimit.outcome, Outcome::text);
    EXPECT_EQ(static_cast<size_t>(atTheLimit.text.length()), limit);

    set("UTF8_STRING", std::string(limit + 1, 'x'));
    EXPECT_EQ(read().outcome, Outcome::tooLarge);

    // A transfer in chunks announces itself with a lower bound of its size.
    const long announcedSize = 1 << 22;
    XChangeProperty(display, window, property, XInternAtom(display, "INCR", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&announcedSize), 1);
    EXPECT_EQ(read().outcome, Outcome::tooLarge);

    // The property is left in place for the caller.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &bytesAfter, &data);
    XFree(data);
    EXPECT_EQ(type, XInternAtom(display, "INCR", False));
}

TEST_F(PropertyWindow, NoPropertyOrOneWithoutBytesHoldsNoText)
{
    using Outcome = X11TextProperty::Outcome;
    EXPECT_EQ(read().outcome, Outcome::none) << "never set";

    const long numbers[] = { 1, 2 };
    XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(numbers), 2);
    EXPECT_EQ(read().outcome, Outcome::none);
}
