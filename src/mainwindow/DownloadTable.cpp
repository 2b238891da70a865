#include "DownloadTable.h"

#include "DbError.h"
#include "DownloadRowText.h"
#include "DownloadTableColumn.h"
#include "DownloadTableColumnWidths.h"
#include "ErrorNotice.h"
#include "FontFallback.h"
#include "Languages.h"
#include "Settings.h"
#include "Utf8Text.h"

namespace
{
struct ColumnSpec
{
    DownloadTableColumn id;
    const char* headerKey;
    int defaultWidth;
};

// In their order on screen.
const ColumnSpec columns[] = {
    { DownloadTableColumn::filename, "DownloadList_Filename", 350 },
    { DownloadTableColumn::status, "DownloadList_Status", 100 },
    { DownloadTableColumn::size, "DownloadList_Size", 50 },
    { DownloadTableColumn::downloaded, "DownloadList_Downloaded", 100 },
    { DownloadTableColumn::progress, "DownloadList_Progress", 65 },
    { DownloadTableColumn::speed, "DownloadList_Speed", 70 },
    { DownloadTableColumn::eta, "DownloadList_ETA", 50 },
    { DownloadTableColumn::resume, "DownloadList_Resume", 65 },
};

const char* const columnWidthsSetting = "table_column_widths";
const int highestColumnId = 9;

// A cell's text, in a font that has all its characters.
void drawCellText(juce::Graphics& g, const juce::String& text, int x, int width, int height)
{
    FontFallback::useFontFor(g, text);
    g.drawText(text, x, 0, width, height, juce::Justification::centredLeft, true);
}
}

DownloadTable::DownloadTable(Manager& managerToUse)
    : BaseDownloadList(managerToUse), columnSettle([this] { saveColumnWidths(); })
{
    setModel(this);
    setMultipleSelectionEnabled(true);
    addColumns();
}

DownloadTable::~DownloadTable()
{
    stopTimer();
    columnSettle.flush();
}

void DownloadTable::addColumns()
{
    DownloadTableColumnWidths stored;
    stored.load(Settings::getString(columnWidthsSetting));

    auto* languages = Languages::getInstance();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    for (const auto& column : columns)
    {
        const int id = (int) column.id;
        // The header takes a width below its minimum as it is; a stored one is held to it.
        const int width = juce::jmax(minimumColumnWidth, stored.getWidth(id).value_or(column.defaultWidth));
        getHeader().addColumn(languages->_get(column.headerKey), id, width, minimumColumnWidth, -1, flags);
    }
}

int DownloadTable::getNumRows()
{
    return getNumShownRows();
}

void DownloadTable::update()
{
    updateContent();
    repaint();
}

void DownloadTable::visibilityChanged()
{
    juce::TableListBox::visibilityChanged();
    onVisibilityChanged();
}

//==================================================================================================
// Painting

void DownloadTable::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll(juce::Colour(selectedRowColour));
}

void DownloadTable::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    static const DownloadSummary outsideRows;
    const auto* shown = getShownRow(row);
    const auto& download = shown != nullptr ? *shown : outsideRows;

    g.setColour(getLookAndFeel().findColour(juce::ListBox::textColourId));

    if (columnId == (int) DownloadTableColumn::filename)
        paintFileName(g, download, width, height);
    else if (columnId == (int) DownloadTableColumn::resume)
        paintResumeIcon(g, download, width, height);
    else
        drawCellText(g, DownloadRowText::getTableCellText(download, columnId), 2, width - 4, height);

    // A one-pixel gap in the background colour separates the cells.
    g.setColour(getLookAndFeel().findColour(juce::ListBox::backgroundColourId));
    g.fillRect(width - 1, 0, 1, height);
}

void DownloadTable::paintFileName(juce::Graphics& g, const DownloadSummary& row, int width, int height)
{
    const int rowHeight = getRowHeight();
    drawCellText(g, DownloadRowText::getTableCellText(row, (int) DownloadTableColumn::filename), rowHeight,
                 width - rowHeight - 4, height);

    const float side = (float) juce::jmax(0, rowHeight - 4);
    iconCache.get(DownloadRowText::getExtension(row))
        .drawWithin(g, { 2.0f, 2.0f, side, side }, juce::RectanglePlacement::centred, 1.0f);
}

void DownloadTable::paintResumeIcon(juce::Graphics& g, const DownloadSummary& row, int width, int)
{
    // Whether it can resume is only known once the download has been probed.
    if (row.needsInfo)
        return;
    const juce::Rectangle<float> area(3.0f, 3.0f, (float) juce::jmax(0, width - 6),
                                      (float) juce::jmax(0, getRowHeight() - 6));
    resumeIcons.get(row.canResume).drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
}

//==================================================================================================
// Mouse and keys

void DownloadTable::cellClicked(int, int, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showContextMenu();
}

void DownloadTable::cellDoubleClicked(int row, int, const juce::MouseEvent&)
{
    openDownloadAtRow(row);
}

void DownloadTable::backgroundClicked(const juce::MouseEvent&)
{
    clearSelection();
}

void DownloadTable::deleteKeyPressed(int)
{
    removeSelectedDownloads();
}

void DownloadTable::selectedRowsChanged(int lastRowSelected)
{
    onWidgetSelectionChanged(lastRowSelected);
}

//==================================================================================================
// Column widths

void DownloadTable::tableColumnsResized(juce::TableHeaderComponent* header)
{
    juce::TableListBox::tableColumnsResized(header);
    // A drag reports every step; the widths are written once it has stopped.
    columnSettle.changed();
}

void DownloadTable::saveColumnWidths()
{
    auto& header = getHeader();
    if (header.getNumColumns(false) == 0)
        return;

    DownloadTableColumnWidths widths;
    for (int id = 1; id <= highestColumnId; ++id)
        widths.setWidth(id, header.getColumnWidth(id));

    const auto text = widths.save();
    if (text == Settings::getString(columnWidthsSetting))
        return;

    // Every later resize would fail the same way: one failing database shows one alert.
    try
    {
        Settings::set(columnWidthsSetting, text, false);
        columnWidthWriteFailed = false;
    }
    catch (const DbError& error)
    {
        const auto message = Utf8Text::fromCString(error.what());
        if (columnWidthWriteFailed)
            juce::Logger::writeToLog("Download table: column widths not stored: " + message);
        else
            ErrorNotice::show(message);
        columnWidthWriteFailed = true;
    }
}
