#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's dark appearance: a colour table over the framework's dark scheme, flat controls
// with 2-pixel corners, larger tooltips and the main window's own title bar and border. Start-up
// makes it the default, so every window that does not choose another look draws through it.
class DarkLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 frameColour = 0xff202020;
    static constexpr juce::uint32 frontTabLineColour = 0xff0079d4;
    static constexpr juce::uint32 titleButtonColour = 0xc8ffffff;
    static constexpr float tooltipFontHeight = 15.0f;
    static constexpr float tooltipMaxLineWidth = 400.0f;
    // Its bold keeps the dot of an "i" apart from the stem at list sizes, where DejaVu Sans Bold
    // merges them; scripts/setup installs it. Without it the framework's own choice stays.
    static constexpr const char* uiFontFamily = "Liberation Sans";

    DarkLookAndFeel();

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isHighlighted, bool isDown) override;
    juce::Array<int> getWidthsForTextButtons(juce::AlertWindow& window,
                                             const juce::Array<juce::TextButton*>& buttons) override;

    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& text) override;
    bool isProgressBarOpaque(juce::ProgressBar&) override { return false; }

    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) override {}

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;

    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& textLayout) override;

    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> mousePosition,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}
    void fillResizableWindowBackground(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override
    {
    }
    void drawResizableWindowBorder(juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border,
                                   juce::ResizableWindow& window) override;

    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int width, int height,
                                    int titleSpaceX, int titleSpaceWidth, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void positionDocumentWindowButtons(juce::DocumentWindow& window, int titleBarX, int titleBarY,
                                       int titleBarWidth, int titleBarHeight, juce::Button* minimiseButton,
                                       juce::Button* maximiseButton, juce::Button* closeButton,
                                       bool positionTitleBarButtonsOnLeft) override;

    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int width, int height) override;

    // Tooltip text: centred, plain at height 15, in balanced lines no wider than 400 pixels.
    static juce::TextLayout layoutTooltipText(const juce::String& text, juce::Colour colour);

private:
    static juce::Path createAlertIcon(juce::MessageBoxIconType type, juce::Rectangle<float> area);
    static std::unique_ptr<juce::Drawable> loadTitleButtonPicture(const char* data, int size);
};
