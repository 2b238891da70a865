#include "DarkLookAndFeel.h"

#include "BinaryData.h"
#include "FontFallback.h"
#include "KELWindow.h"
#include "Languages.h"

namespace
{
constexpr float controlCornerSize = 2.0f;
constexpr float roundedCornerSize = 5.0f;
constexpr int titleButtonSize = 20;

// The main window's download views sit between its toolbar and footer; the band behind them
// continues the list colour up to the window's border.
constexpr int bandTopOffset = 80;
constexpr int bandBottomOffset = 37;

// The alert's icon sits whole in the band left of the text, which starts this far in.
constexpr int alertIconBand = 80;
constexpr int alertIconMargin = 10;
constexpr int alertTextTop = 30;
constexpr float alertCornerSize = 4.0f;

constexpr float tabShadeDepth = 0.15f;
constexpr float tabShadeStart = 0.85f;
}

DarkLookAndFeel::DarkLookAndFeel() : juce::LookAndFeel_V4(juce::LookAndFeel_V4::getDarkColourScheme())
{
    setColour(juce::ResizableWindow::backgroundColourId, juce::Colour(0xff2d2d2d));
    setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff2d2d2d));
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xff2b2b2b));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff2b2b2b));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff2b2b2b));
    setColour(juce::AlertWindow::outlineColourId, juce::Colour(0xff202020));
    setColour(juce::AlertWindow::backgroundColourId, juce::Colour(0xff202020));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xff454a50));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff00738e));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xff343739));
    setColour(juce::TabbedButtonBar::tabOutlineColourId, juce::Colour(0x00000000));
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0x32ffffff));
    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xff202020));
    setColour(juce::HyperlinkButton::textColourId, juce::Colour(0xfff0f0f0));
    setColour(juce::TableHeaderComponent::backgroundColourId, juce::Colour(0xff363636));
    setColour(juce::TableHeaderComponent::highlightColourId, juce::Colour(0xff333337));
    setColour(juce::TableHeaderComponent::outlineColourId, juce::Colour(0xff2d2d2d));
    setColour(juce::TableHeaderComponent::textColourId, juce::Colour(0xffffffff));

    if (FontFallback::familyHasAll(uiFontFamily, "i"))
        setDefaultSansSerifTypefaceName(uiFontFamily);
}

void DarkLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    const auto bounds = button.getLocalBounds().toFloat().reduced(0.5f);

    auto baseColour = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (isDown || isHighlighted)
        baseColour = baseColour.contrasting(isDown ? 0.2f : 0.05f);

    const juce::Colour outlineColour(baseColour.getHue(), baseColour.getSaturation(),
                                     juce::jmin(1.0f, baseColour.getBrightness() + 0.05f), baseColour.getFloatAlpha());

    const bool connectedLeft = button.isConnectedOnLeft();
    const bool connectedRight = button.isConnectedOnRight();
    if (connectedLeft || connectedRight)
    {
        juce::Path path;
        path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                 controlCornerSize, controlCornerSize, ! connectedLeft, ! connectedRight,
                                 ! connectedLeft, ! connectedRight);
        g.setColour(baseColour);
        g.fillPath(path);
        g.setColour(outlineColour);
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }

    g.setColour(baseColour);
    g.fillRoundedRectangle(bounds, controlCornerSize);
    g.setColour(outlineColour);
    g.drawRoundedRectangle(bounds, controlCornerSize, 1.0f);
}

juce::Array<int> DarkLookAndFeel::getWidthsForTextButtons(juce::AlertWindow&,
                                                          const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;
    for (auto* button : buttons)
        widths.add(getTextButtonWidthToFitText(*button, getAlertWindowButtonHeight()));
    return widths;
}

void DarkLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                      double progress, const juce::String&)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, (float) width, (float) height);
    g.setColour(bar.findColour(juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle(area, controlCornerSize);

    // An unknown progress (negative) has no moving pattern: the bar stays empty.
    if (! (progress > 0.0))
        return;

    juce::Path clip;
    clip.addRoundedRectangle(area, controlCornerSize);
    g.saveState();
    g.reduceClipRegion(clip);
    g.setColour(bar.findColour(juce::ProgressBar::foregroundColourId));
    g.fillRoundedRectangle(area.withWidth((float) (width * progress)), controlCornerSize);
    g.restoreState();
}

void DarkLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, controlCornerSize);
}

void DarkLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& box)
{
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, controlCornerSize);
}

juce::Font DarkLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return juce::Font(juce::jmin(14.0f, (float) box.getHeight() * 0.85f));
}

// The framework's alert lets a large icon run off its top left corner, where it is cut; this one
// keeps the icon inside, in the band beside the text.
void DarkLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                   juce::TextLayout& textLayout)
{
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle(alert.getLocalBounds().toFloat(), alertCornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced(1);
    g.reduceClipRegion(bounds);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), alertCornerSize);

    int iconSpaceUsed = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const int iconSize = juce::jmax(0, juce::jmin(alertIconBand - 2 * alertIconMargin,
                                                      bounds.getHeight() - 2 * alertIconMargin));
        const juce::Rectangle<float> iconArea((float) (bounds.getX() + alertIconMargin),
                                              (float) (bounds.getY() + alertIconMargin), (float) iconSize,
                                              (float) iconSize);
        g.setColour(juce::Colour(alert.getAlertType() == juce::MessageBoxIconType::WarningIcon
                                     ? 0x66ff2a00
                                     : juce::Colour(0xff00b0b9).withAlpha(0.4f).getARGB()));
        g.fillPath(createAlertIcon(alert.getAlertType(), iconArea));
        iconSpaceUsed = alertIconBand;
    }

    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    const juce::Rectangle<int> textBounds(bounds.getX() + iconSpaceUsed, alertTextTop, bounds.getWidth(),
                                          bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw(g, textBounds.toFloat());
}

juce::Path DarkLookAndFeel::createAlertIcon(juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path icon;
    const bool warning = type == juce::MessageBoxIconType::WarningIcon;
    if (warning)
    {
        icon.addTriangle(area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                         area.getBottom());
        icon = icon.createPathWithRoundedCorners(5.0f);
    }
    else
    {
        icon.addEllipse(area);
    }

    const juce::String mark = warning ? "!" : (type == juce::MessageBoxIconType::InfoIcon ? "i" : "?");
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText({ area.getHeight() * 0.9f, juce::Font::bold }, mark, area.getX(), area.getY(),
                         area.getWidth(), area.getHeight(), juce::Justification::centred, false);
    glyphs.createPath(icon);
    icon.setUsingNonZeroWinding(false);
    return icon;
}

juce::TextLayout DarkLookAndFeel::layoutTooltipText(const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.append(text, juce::Font(tooltipFontHeight), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(attributed, tooltipMaxLineWidth);
    return layout;
}

juce::Rectangle<int> DarkLookAndFeel::getTooltipBounds(const juce::String& text, juce::Point<int> mousePosition,
                                                       juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText(text, juce::Colours::black);
    const int width = (int) (layout.getWidth() + 14.0f);
    const int height = (int) (layout.getHeight() + 6.0f);

    const int x = mousePosition.x > parentArea.getCentreX() ? mousePosition.x - (width + 12) : mousePosition.x + 24;
    const int y = mousePosition.y > parentArea.getCentreY() ? mousePosition.y - (height + 6) : mousePosition.y + 6;
    return juce::Rectangle<int>(x, y, width, height).constrainedWithin(parentArea);
}

void DarkLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, (float) width, (float) height);
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(area, roundedCornerSize);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle(area.reduced(0.5f), roundedCornerSize, 1.0f);

    layoutTooltipText(text, findColour(juce::TooltipWindow::textColourId)).draw(g, area);
}

void DarkLookAndFeel::drawResizableWindowBorder(juce::Graphics& g, int width, int height,
                                                const juce::BorderSize<int>&, juce::ResizableWindow& window)
{
    g.setColour(juce::Colour(frameColour));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, roundedCornerSize);

    if (dynamic_cast<KELWindow*>(&window) == nullptr)
        return;

    const int top = juce::jmin(height, bandTopOffset);
    const int bandHeight = (height - top) - juce::jmin(height - top, bandBottomOffset);
    g.setColour(findColour(juce::ListBox::backgroundColourId));
    g.fillRect(0, top, width, bandHeight);
}

void DarkLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int width,
                                                 int height, int titleSpaceX, int titleSpaceWidth,
                                                 const juce::Image*, bool drawTitleTextOnLeft)
{
    if (width * height == 0)
        return;

    g.setColour(juce::Colour(frameColour));
    g.fillRect(0, 0, width, height);

    const juce::Font font((float) height * 0.65f);
    g.setFont(font);

    const int textWidth = juce::jmin(titleSpaceWidth, (int) std::ceil(font.getStringWidthFloat(window.getName())));
    int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax(titleSpaceX, (width - textWidth) / 2);
    if (textX + textWidth > titleSpaceX + titleSpaceWidth)
        textX = titleSpaceX + titleSpaceWidth - textWidth;

    const bool colourSpecified = window.isColourSpecified(juce::DocumentWindow::textColourId)
                                 || isColourSpecified(juce::DocumentWindow::textColourId);
    g.setColour(colourSpecified ? window.findColour(juce::DocumentWindow::textColourId)
                                : getCurrentColourScheme().getUIColour(ColourScheme::defaultText));
    g.drawText(window.getName(), textX, 0, textWidth, height, juce::Justification::centredLeft, true);
}

std::unique_ptr<juce::Drawable> DarkLookAndFeel::loadTitleButtonPicture(const char* data, int size)
{
    auto picture = juce::Drawable::createFromImageData(data, (size_t) size);
    if (picture != nullptr)
        picture->replaceColour(juce::Colours::black, juce::Colour(titleButtonColour));
    return picture;
}

juce::Button* DarkLookAndFeel::createDocumentWindowButton(int buttonType)
{
    const char* name = nullptr;
    const char* tooltip = nullptr;
    std::unique_ptr<juce::Drawable> picture;

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        name = "MinimizeButton";
        tooltip = "Window_Minimize";
        picture = loadTitleButtonPicture(BinaryData::ShellMinimizeButton_svg, BinaryData::ShellMinimizeButton_svgSize);
    }
    else if (buttonType == juce::DocumentWindow::closeButton)
    {
        name = "CloseButton";
        tooltip = "Window_HideWindow";
        picture = loadTitleButtonPicture(BinaryData::ShellCloseButton_svg, BinaryData::ShellCloseButton_svgSize);
    }
    else
    {
        return nullptr;
    }

    auto* button = new juce::DrawableButton(name, juce::DrawableButton::ImageFitted);
    button->setImages(picture.get());
    button->setTooltip(Languages::getInstance()->_get(tooltip));
    return button;
}

void DarkLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                    int titleBarWidth, int, juce::Button* minimiseButton,
                                                    juce::Button* maximiseButton, juce::Button* closeButton,
                                                    bool positionTitleBarButtonsOnLeft)
{
    if (positionTitleBarButtonsOnLeft)
    {
        int x = titleBarX;
        for (auto* button : { closeButton, minimiseButton, maximiseButton })
        {
            if (button != nullptr)
                button->setBounds(x, titleBarY, titleButtonSize, titleButtonSize);
            x += titleButtonSize;
        }
        return;
    }

    const int closeX = titleBarX + titleBarWidth - titleButtonSize;
    if (closeButton != nullptr)
        closeButton->setBounds(closeX, titleBarY, titleButtonSize, titleButtonSize);
    if (maximiseButton != nullptr)
        maximiseButton->setBounds(closeX - titleButtonSize, titleBarY, titleButtonSize, titleButtonSize);
    if (minimiseButton != nullptr)
    {
        const int offset = maximiseButton != nullptr ? 2 * titleButtonSize : titleButtonSize;
        minimiseButton->setBounds(closeX - offset, titleBarY, titleButtonSize, titleButtonSize);
    }
}

void DarkLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int width,
                                                   int height)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const juce::Colour shade = juce::Colours::black.withAlpha((juce::uint8) (bar.isEnabled() ? 0x14 : 0x0a));

    juce::Rectangle<int> band;
    juce::Rectangle<int> line;
    juce::Point<float> from;
    juce::Point<float> to;

    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
        {
            const int start = (int) (w * tabShadeStart);
            from = { w, 0.0f };
            to = { w * tabShadeStart, 0.0f };
            band = { start, 0, width - start, height };
            line = { width - 1, 0, 1, height };
            break;
        }
        case juce::TabbedButtonBar::TabsAtRight:
            from = { 0.0f, 0.0f };
            to = { w * tabShadeDepth, 0.0f };
            band = { 0, 0, (int) (w * tabShadeDepth), height };
            line = { 0, 0, 1, height };
            break;
        case juce::TabbedButtonBar::TabsAtBottom:
            from = { 0.0f, 0.0f };
            to = { 0.0f, h * tabShadeDepth };
            band = { 0, 0, width, (int) (h * tabShadeDepth) };
            line = { 0, 0, width, 1 };
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        default:
        {
            const int start = (int) (h * tabShadeStart);
            from = { 0.0f, h };
            to = { 0.0f, h * tabShadeStart };
            band = { 0, start, width, height - start };
            line = { 0, height - 3, width, 3 };
            break;
        }
    }

    g.setGradientFill(juce::ColourGradient(shade, from, juce::Colours::transparentBlack, to, false));
    g.fillRect(band.expanded(2));

    g.setColour(juce::Colour(frontTabLineColour));
    g.fillRect(line);
}
