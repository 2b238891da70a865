#include "AppTestSupport.h"

#include "DarkLookAndFeel.h"
#include "FakeProcessType.h"
#include "FakeTrayHost.h"
#include "DownloadListItem.h"
#include "KELWindow.h"

namespace
{
juce::Image paintInto(int width, int height, const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    paint(g);
    return image;
}

// The brightest alpha of each row of an "i" drawn in white.
std::vector<int> rowPeaksOfI(const juce::Font& font, float x, float baseline)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "i", x, baseline);
    const auto image = paintInto(40, 40, [&](juce::Graphics& g) {
        g.setColour(juce::Colours::white);
        glyphs.draw(g);
    });
    std::vector<int> peaks;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        int brightest = 0;
        for (int column = 0; column < image.getWidth(); ++column)
            brightest = juce::jmax(brightest, (int) image.getPixelAt(column, y).getAlpha());
        peaks.push_back(brightest);
    }
    return peaks;
}

// Runs of rows past half alpha: the dot, a gap, then the stem make two.
int inkRuns(const std::vector<int>& rowPeaks)
{
    int runs = 0;
    bool inRun = false;
    for (const int peak : rowPeaks)
    {
        const bool inked = peak >= 128;
        if (inked && ! inRun)
            ++runs;
        inRun = inked;
    }
    return runs;
}
}

// The list's bold names and the table's texts: "i" keeps its dot apart from its stem at every
// size the lists use and wherever the text lands between pixels.
TEST(DarkLookAndFeel, BoldListTextKeepsTheDotOfI)
{
    DarkLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    for (const float height : { 13.0f, 14.0f, 15.0f, DownloadListItem::nameFontHeight })
        for (const float offset : { 0.0f, 0.25f, 0.5f, 0.75f })
        {
            const auto font = juce::Font(height).boldened();
            const auto peaks = rowPeaksOfI(font, 10.0f + offset, 30.0f + offset);
            EXPECT_EQ(inkRuns(peaks), 2) << font.getTypefacePtr()->getName() << " " << height << ", offset "
                                         << offset << ", rows: " << ::testing::PrintToString(peaks);
        }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// The warning triangle of an alert (the database error's, for one) lies whole inside the alert,
// in the band left of its text.
TEST(DarkLookAndFeel, AlertIconIsNotCutAtTheCorner)
{
    DarkLookAndFeel lookAndFeel;
    juce::AlertWindow alert("Database error", "The database could not be opened.",
                            juce::MessageBoxIconType::WarningIcon);
    alert.setLookAndFeel(&lookAndFeel);
    alert.addButton("OK", 1);
    alert.setSize(400, 160);
    const auto image = alert.createComponentSnapshot(alert.getLocalBounds(), true, 1.0f);

    // The triangle's tint is the only red in the dark alert.
    juce::Rectangle<int> icon;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt(x, y); pixel.getRed() > pixel.getGreen() + 40)
                icon = icon.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : icon.getUnion({ x, y, 1, 1 });

    ASSERT_FALSE(icon.isEmpty());
    EXPECT_GT(icon.getX(), 2) << icon.toString();
    EXPECT_GT(icon.getY(), 2) << icon.toString();
    EXPECT_LE(icon.getRight(), 81) << icon.toString();
    EXPECT_NEAR(icon.getWidth(), icon.getHeight(), 6) << "a whole triangle: " << icon.toString();
    alert.setLookAndFeel(nullptr);
}

TEST(DarkLookAndFeel, ColourTable)
{
    DarkLookAndFeel lookAndFeel;
    const std::vector<std::pair<int, juce::uint32>> table {
        { juce::ResizableWindow::backgroundColourId, 0xff2d2d2d },  { juce::ListBox::backgroundColourId, 0xff2d2d2d },
        { juce::ComboBox::backgroundColourId, 0xff2b2b2b },         { juce::PopupMenu::backgroundColourId, 0xff2b2b2b },
        { juce::TextEditor::backgroundColourId, 0xff2b2b2b },       { juce::AlertWindow::outlineColourId, 0xff202020 },
        { juce::AlertWindow::backgroundColourId, 0xff202020 },      { juce::ProgressBar::backgroundColourId, 0xff454a50 },
        { juce::ProgressBar::foregroundColourId, 0xff00738e },      { juce::TextButton::buttonColourId, 0xff343739 },
        { juce::TabbedButtonBar::tabOutlineColourId, 0x00000000 },  { juce::TooltipWindow::outlineColourId, 0x32ffffff },
        { juce::TooltipWindow::backgroundColourId, 0xff202020 },    { juce::HyperlinkButton::textColourId, 0xfff0f0f0 },
        { juce::TableHeaderComponent::backgroundColourId, 0xff363636 },
        { juce::TableHeaderComponent::highlightColourId, 0xff333337 },
        { juce::TableHeaderComponent::outlineColourId, 0xff2d2d2d },
        { juce::TableHeaderComponent::textColourId, 0xffffffff },
    };
    for (const auto& [id, argb] : table)
        EXPECT_EQ(lookAndFeel.findColour(id).getARGB(), argb) << std::hex << id;
    EXPECT_EQ(lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId),
              juce::Colour(0xff2d2d2d)) << "on top of the dark scheme";
}

TEST(DarkLookAndFeel, ButtonFillFollowsHoverPressAndEnablement)
{
    DarkLookAndFeel lookAndFeel;
    const juce::Colour base(0xff3060a0);
    juce::Component parent;
    juce::TextButton button("b");
    parent.addAndMakeVisible(button);
    button.setBounds(0, 0, 40, 20);

    const auto fillOf = [&](bool highlighted, bool down) {
        const auto image = paintInto(40, 20, [&](juce::Graphics& g) {
            lookAndFeel.drawButtonBackground(g, button, base, highlighted, down);
        });
        return image.getPixelAt(20, 10);
    };

    EXPECT_EQ(fillOf(false, false), base.withMultipliedSaturation(0.9f));
    EXPECT_EQ(fillOf(false, true), base.withMultipliedSaturation(0.9f).contrasting(0.2f));
    EXPECT_EQ(fillOf(true, false), base.withMultipliedSaturation(0.9f).contrasting(0.05f));

    button.setEnabled(false);
    const auto disabled = fillOf(false, false);
    EXPECT_NEAR(disabled.getAlpha(), 0x80, 1);
}

TEST(DarkLookAndFeel, ProgressBarFillsItsShareWithoutText)
{
    DarkLookAndFeel lookAndFeel;
    double value = 0.5;
    juce::ProgressBar bar(value);
    bar.setLookAndFeel(&lookAndFeel);
    bar.setSize(200, 10);

    const auto paintAt = [&](double progress) {
        return paintInto(200, 10, [&](juce::Graphics& g) { lookAndFeel.drawProgressBar(g, bar, 200, 10, progress, "50%"); });
    };
    const auto half = paintAt(0.5);
    EXPECT_EQ(half.getPixelAt(50, 5), juce::Colour(0xff00738e));
    EXPECT_EQ(half.getPixelAt(98, 5), juce::Colour(0xff00738e));
    EXPECT_EQ(half.getPixelAt(101, 5), juce::Colour(0xff454a50));
    EXPECT_EQ(half.getPixelAt(150, 5), juce::Colour(0xff454a50));

    const auto unknown = paintAt(-1.0);
    EXPECT_EQ(unknown.getPixelAt(5, 5), juce::Colour(0xff454a50));
    const auto over = paintAt(3.0);
    EXPECT_EQ(over.getPixelAt(195, 5), juce::Colour(0xff00738e));
    EXPECT_LT(over.getPixelAt(199, 0).getAlpha(), 255) << "clipped to the rounded bar";
    bar.setLookAndFeel(nullptr);
}

TEST(DarkLookAndFeel, TooltipOpensAwayFromTheNearestEdgesAndWrapsAt400)
{
    DarkLookAndFeel lookAndFeel;
    const juce::Rectangle<int> screen(0, 0, 1000, 800);
    const auto size = lookAndFeel.getTooltipBounds("Hide Window", { 100, 100 }, screen);
    const int w = size.getWidth();
    const int h = size.getHeight();

    EXPECT_EQ(size, juce::Rectangle<int>(124, 106, w, h));
    EXPECT_EQ(lookAndFeel.getTooltipBounds("Hide Window", { 900, 100 }, screen),
              juce::Rectangle<int>(900 - (w + 12), 106, w, h));
    EXPECT_EQ(lookAndFeel.getTooltipBounds("Hide Window", { 100, 700 }, screen),
              juce::Rectangle<int>(124, 700 - (h + 6), w, h));
    EXPECT_EQ(lookAndFeel.getTooltipBounds("Hide Window", { 900, 700 }, screen),
              juce::Rectangle<int>(900 - (w + 12), 700 - (h + 6), w, h));
    EXPECT_EQ(lookAndFeel.getTooltipBounds("Hide Window", { 495, 2 }, juce::Rectangle<int>(0, 0, 500, 10)).getBottom(), 10)
        << "clamped inside the parent area";

    const auto layout = DarkLookAndFeel::layoutTooltipText(juce::String::repeatedString("word ", 60), juce::Colours::white);
    EXPECT_LE(layout.getWidth(), 400.0f);
    EXPECT_GT(layout.getNumLines(), 1);
    const auto shortLayout = DarkLookAndFeel::layoutTooltipText("Minimize", juce::Colours::white);
    EXPECT_EQ(shortLayout.getNumLines(), 1);
}

TEST(DarkLookAndFeel, ComboFontScalesWithHeight)
{
    DarkLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setSize(100, 20);
    EXPECT_FLOAT_EQ(lookAndFeel.getComboBoxFont(box).getHeight(), 14.0f);
    box.setSize(100, 10);
    EXPECT_FLOAT_EQ(lookAndFeel.getComboBoxFont(box).getHeight(), 8.5f);
}

TEST(DarkLookAndFeel, TabShadeAndLineFollowOrientationAndEnablement)
{
    DarkLookAndFeel lookAndFeel;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setSize(100, 40);

    const auto shadeAt = [&](juce::Point<int> at) {
        return paintInto(100, 40, [&](juce::Graphics& g) { lookAndFeel.drawTabAreaBehindFrontButton(bar, g, 100, 40); })
            .getPixelAt(at.x, at.y);
    };
    const juce::Colour line(DarkLookAndFeel::frontTabLineColour);
    EXPECT_EQ(shadeAt({ 50, 39 }), line);
    EXPECT_EQ(shadeAt({ 50, 37 }), line) << "3 pixels under tabs at the top";
    EXPECT_NE(shadeAt({ 50, 36 }), line);
    EXPECT_EQ(shadeAt({ 50, 10 }).getAlpha(), 0);
    const auto enabledAlpha = shadeAt({ 50, 35 }).getAlpha();
    EXPECT_GT(enabledAlpha, 0);

    bar.setEnabled(false);
    EXPECT_LT(shadeAt({ 50, 35 }).getAlpha(), enabledAlpha);
    bar.setEnabled(true);

    bar.setOrientation(juce::TabbedButtonBar::TabsAtBottom);
    EXPECT_EQ(shadeAt({ 50, 0 }), line);
    EXPECT_NE(shadeAt({ 50, 1 }), line) << "1 pixel for the other orientations";
    bar.setOrientation(juce::TabbedButtonBar::TabsAtLeft);
    EXPECT_EQ(shadeAt({ 99, 20 }), line);
    EXPECT_NE(shadeAt({ 98, 20 }), line);
    bar.setOrientation(juce::TabbedButtonBar::TabsAtRight);
    EXPECT_EQ(shadeAt({ 0, 20 }), line);
    EXPECT_NE(shadeAt({ 1, 20 }), line);
}

class DarkLookAndFeelWindowTest : public ShellFixture
{
};

TEST_F(DarkLookAndFeelWindowTest, TitleBarHasCloseAndMinimiseOnTheLeftOnly)
{
    KEL_REQUIRE_DISPLAY();
    DarkLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    {
        FakeProcessType processType;
        FakeTrayHost trayHost(false);
        KELWindow window(
            "kel", [](juce::DocumentWindow&) {
                auto content = std::make_unique<juce::Component>();
                content->setSize(400, 600);
                return content;
            },
            { &processType, &trayHost, [] {} });

        EXPECT_EQ(window.getCloseButton()->getBounds(), juce::Rectangle<int>(5, 5, 20, 20));
        EXPECT_EQ(window.getCloseButton()->getName(), "CloseButton");
        EXPECT_EQ(window.getMinimiseButton()->getBounds(), juce::Rectangle<int>(25, 5, 20, 20));
        EXPECT_EQ(window.getMinimiseButton()->getName(), "MinimizeButton");
        EXPECT_EQ(window.getMaximiseButton(), nullptr);

        // The list band appears only in the main window.
        const auto main = paintInto(window.getWidth(), window.getHeight(), [&](juce::Graphics& g) {
            lookAndFeel.drawResizableWindowBorder(g, window.getWidth(), window.getHeight(), {}, window);
        });
        EXPECT_EQ(main.getPixelAt(200, 100), juce::Colour(0xff2d2d2d));
        EXPECT_EQ(main.getPixelAt(200, 50), juce::Colour(0xff202020));
        EXPECT_EQ(main.getPixelAt(200, window.getHeight() - 20), juce::Colour(0xff202020));

        juce::ResizableWindow dialog("dialog", true);
        dialog.setSize(410, 636);
        const auto other = paintInto(410, 636, [&](juce::Graphics& g) {
            lookAndFeel.drawResizableWindowBorder(g, 410, 636, {}, dialog);
        });
        EXPECT_EQ(other.getPixelAt(200, 100), juce::Colour(0xff202020));
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST_F(DarkLookAndFeelWindowTest, FocusedButtonIsMoreSaturated)
{
    KEL_REQUIRE_DISPLAY();
    DarkLookAndFeel lookAndFeel;
    const juce::Colour base(0xff3060a0);
    juce::TextButton button("b");
    button.setBounds(100, 100, 40, 20);
    button.setWantsKeyboardFocus(true);
    button.addToDesktop(0);
    button.setVisible(true);
    button.toFront(true);
    // The window manager hands out the focus, so ask until it arrives.
    for (int i = 0; i < 50 && ! button.hasKeyboardFocus(true); ++i)
    {
        button.grabKeyboardFocus();
        pump(20);
    }
    if (! button.hasKeyboardFocus(true))
        GTEST_SKIP() << "the window manager gave the test window no keyboard focus";

    const auto image = paintInto(40, 20, [&](juce::Graphics& g) {
        lookAndFeel.drawButtonBackground(g, button, base, false, false);
    });
    EXPECT_EQ(image.getPixelAt(20, 10), base.withMultipliedSaturation(1.3f));
}
