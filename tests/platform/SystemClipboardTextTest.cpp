#include <gtest/gtest.h>

#include "SystemClipboardText.h"

#include <cstdlib>

TEST(SystemClipboardText, RoundTripsUnicodeTextThroughTheDesktopClipboard)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";

    SystemClipboardText clipboard;
    const auto text = juce::String::fromUTF8("[9:05:07] caf\xc3\xa9\nsecond line");
    clipboard.setText(text);
    EXPECT_EQ(clipboard.getText(), text);
}
