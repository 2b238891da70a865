#include "DownloadListItem.h"

#include "DisplayText.h"
#include "DownloadRowText.h"
#include "FileIcons.h"

DownloadListItem::DownloadListItem()
{
    setInterceptsMouseClicks(false, false);

    nameSpan.font = nameSpan.font.boldened();
    detailSpan.font = juce::Font(detailFontHeight);
    statusSpan.justification = juce::Justification::centredRight;

    addAndMakeVisible(progressBar);
    addAndMakeVisible(nameSpan);
    addAndMakeVisible(detailSpan);
    addAndMakeVisible(statusSpan);
    setIcon(FileIcons::getInstance()->getGenericIcon());
}

DownloadListItem::~DownloadListItem() = default;

void DownloadListItem::setIcon(std::unique_ptr<juce::Drawable> newIcon)
{
    if (icon != nullptr)
        removeChildComponent(icon.get());
    icon = std::move(newIcon);
    icon->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*icon);
}

void DownloadListItem::update(const DownloadSummary& row, bool isSelected)
{
    selected = isSelected;

    // Runs on every tick: the row is laid out again only when a new icon needs placing or the
    // progress bar comes or goes.
    bool layoutChanged = false;
    const auto extension = DownloadRowText::getExtension(row);
    if (! hasExtensionIcon || extension != iconExtension)
    {
        setIcon(FileIcons::getInstance()->getIconForExtension(extension));
        iconExtension = extension;
        hasExtensionIcon = true;
        layoutChanged = true;
    }

    const auto known = DownloadRowText::getProgress(row);
    progress = known.value_or(-1.0);
    const bool showsBar = DownloadRowText::listShowsProgressBar(row);
    if (showsBar != progressBar.isVisible())
    {
        progressBar.setVisible(showsBar);
        layoutChanged = true;
    }
    if (row.status == DownloadStatus::finished)
        progress = 1.0;

    nameSpan.text = DisplayText::forFileName(DownloadRowText::getFileName(row));
    detailSpan.text = DownloadRowText::getListDetailText(row);
    statusSpan.text = DownloadRowText::getListStatusText(row);

    if (layoutChanged)
        resized();
    // Repainting the row repaints the spans and the bar inside it.
    repaint();
}

void DownloadListItem::paint(juce::Graphics& g)
{
    if (selected)
        g.fillAll(juce::Colour(selectedColour));

    g.setColour(juce::Colour(separatorColour));
    const float bottom = (float) getHeight() - 1.0f;
    g.drawLine(0.0f, bottom, (float) getWidth(), bottom, 2.0f);
}

void DownloadListItem::enablementChanged()
{
    resized();
}

void DownloadListItem::resized()
{
    auto area = getLocalBounds().reduced(10, 5);
    area.removeFromBottom(5);
    area.removeFromTop(3);

    const int iconWidth = juce::jmin(iconSize, area.getWidth());
    if (icon != nullptr)
    {
        icon->setTransformToFit(area.withWidth(iconWidth).toFloat(), juce::RectanglePlacement::centred);
        icon->setAlpha(isEnabled() ? 1.0f : 0.5f);
    }

    auto text = area.withTrimmedLeft(iconWidth + 10);
    if (! progressBar.isVisible())
        text.removeFromTop(4);

    auto firstLine = text.removeFromTop((int) (nameFontHeight + 3));
    statusSpan.setBounds(firstLine.removeFromRight(juce::jmin(80, firstLine.getWidth())));
    nameSpan.setBounds(firstLine);

    detailSpan.setBounds(text.removeFromTop((int) (detailFontHeight + 3)));

    text.removeFromTop(3);
    progressBar.setBounds(text.removeFromTop(juce::jmin(10, text.getHeight())));
}
