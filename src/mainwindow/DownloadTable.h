#pragma once

#include "BaseDownloadList.h"
#include "FileIconCache.h"
#include "ResumeIcons.h"
#include "SettleTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The grid-mode view: one painted row per shown download under eight resizable columns, whose
// widths the user's last resize keeps in table_column_widths. Sets itself up in full (columns,
// stored widths, multiple selection); the main component only constructs it.
class DownloadTable : public juce::TableListBox, public juce::TableListBoxModel, public BaseDownloadList
{
public:
    static constexpr juce::uint32 selectedRowColour = 0x460078d1;
    static constexpr int minimumColumnWidth = 50;

    explicit DownloadTable(Manager& manager);
    ~DownloadTable() override;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent& event) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent& event) override;
    void backgroundClicked(const juce::MouseEvent& event) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void tableColumnsResized(juce::TableHeaderComponent* header) override;
    void visibilityChanged() override;

    // Stores the columns' widths when they differ from the stored text. A failed write is
    // logged and shown once, not again until a write succeeds.
    void saveColumnWidths();

    // Writes the widths once a column drag has come to rest (tests fire it with flush).
    SettleTimer& getColumnSettle() { return columnSettle; }

    // The extensions whose icons are kept for painting.
    const FileIconCache& getIconCache() const { return iconCache; }

protected:
    juce::ListBox& getListBox() override { return *this; }
    void update() override;

private:
    void addColumns();
    void paintFileName(juce::Graphics& g, const DownloadSummary& row, int width, int height);
    void paintResumeIcon(juce::Graphics& g, const DownloadSummary& row, int width, int height);

    FileIconCache iconCache;
    const ResumeIcons resumeIcons;
    SettleTimer columnSettle;
    bool columnWidthWriteFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DownloadTable)
};
