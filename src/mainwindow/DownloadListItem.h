#pragma once

#include "DownloadSummary.h"
#include "ProgressWithoutAnimation.h"
#include "TextSpan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// One 60 px row of the list view: the file-type icon, the name, the status or speed at the
// right, a detail line with sizes, percentage and time left (or the error), and a thin progress
// bar while the size is known and not yet reached. Clicks go through to the list underneath.
class DownloadListItem : public juce::Component
{
public:
    static constexpr juce::uint32 selectedColour = 0x460078d1;
    static constexpr juce::uint32 separatorColour = 0x03ffffff;
    static constexpr int iconSize = 28;
    static constexpr float nameFontHeight = 16.0f;
    static constexpr float detailFontHeight = 12.5f;

    DownloadListItem();
    ~DownloadListItem() override;

    // Shows a row; the icon is only rebuilt when the extension changes.
    void update(const DownloadSummary& row, bool isSelected);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;

    // For tests: what the row shows.
    const TextSpan& getNameSpan() const { return nameSpan; }
    const TextSpan& getDetailSpan() const { return detailSpan; }
    const TextSpan& getStatusSpan() const { return statusSpan; }
    const juce::ProgressBar& getProgressBar() const { return progressBar; }
    const juce::Drawable* getIcon() const { return icon.get(); }
    double getProgress() const { return progress; }

private:
    void setIcon(std::unique_ptr<juce::Drawable> newIcon);

    double progress = 0;
    bool selected = false;
    juce::String iconExtension;
    bool hasExtensionIcon = false;

    std::unique_ptr<juce::Drawable> icon;
    ProgressWithoutAnimation progressBar { progress };
    TextSpan nameSpan;
    TextSpan detailSpan;
    TextSpan statusSpan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DownloadListItem)
};
