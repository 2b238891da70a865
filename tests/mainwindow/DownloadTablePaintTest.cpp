#include "SettingWrites.h"
#include "ViewRows.h"
#include "ViewTestFixture.h"

#include "DbError.h"
#include "DbStorage.h"
#include "DownloadListItem.h"
#include "DownloadRowText.h"
#include "DownloadTable.h"
#include "DownloadTableColumn.h"
#include "ErrorNotice.h"
#include "Settings.h"

namespace
{
juce::Image paintCell(DownloadTable& table, int row, DownloadTableColumn column, int width, bool selected = false)
{
    juce::Image image(juce::Image::ARGB, width, table.getRowHeight(), true);
    juce::Graphics g(image);
    table.paintRowBackground(g, row, width, table.getRowHeight(), selected);
    table.paintCell(g, row, (int) column, width, table.getRowHeight(), selected);
    return image;
}

// Equal up to the rounding of premultiplied pixels.
::testing::AssertionResult sameColour(juce::Colour actual, juce::Colour expected)
{
    const auto near = [](juce::uint8 a, juce::uint8 b) { return std::abs((int) a - (int) b) <= 3; };
    if (actual.getAlpha() == expected.getAlpha() && near(actual.getRed(), expected.getRed())
        && near(actual.getGreen(), expected.getGreen()) && near(actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString(true) << " instead of " << expected.toDisplayString(true);
}

bool anyPixelIn(const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                return true;
    return false;
}

class DownloadTablePaintTest : public ViewTestFixture
{
protected:
    std::unique_ptr<DownloadTable> makeTable(juce::Array<DownloadSummary> rows)
    {
        auto table = std::make_unique<DownloadTable>(*manager);
        table->setRowSource([rows] { return rows; });
        table->setBounds(0, 0, 900, 300);
        table->refresh();
        return table;
    }
};
}

TEST_F(DownloadTablePaintTest, SelectedFillSeparatorIconAndResumeMark)
{
    auto resumable = viewRow("a", "/dl/a.pdf");
    resumable.canResume = true;
    auto probing = viewRow("b", "/dl/b.pdf");
    probing.needsInfo = true;
    auto table = makeTable({ resumable, probing });

    const auto selected = paintCell(*table, 0, DownloadTableColumn::status, 100, true);
    EXPECT_TRUE(sameColour(selected.getPixelAt(50, 1), juce::Colour(DownloadTable::selectedRowColour)));
    const auto unselected = paintCell(*table, 0, DownloadTableColumn::size, 100, false);
    EXPECT_EQ(unselected.getPixelAt(50, 1).getAlpha(), 0);

    const auto background = table->getLookAndFeel().findColour(juce::ListBox::backgroundColourId);
    EXPECT_TRUE(sameColour(unselected.getPixelAt(99, 10), background));

    // The icon fills the square at 2,2 of side row height - 4; the name starts at the row height.
    const auto name = paintCell(*table, 0, DownloadTableColumn::filename, 300);
    const int side = table->getRowHeight() - 4;
    EXPECT_TRUE(anyPixelIn(name, { 2, 2, side, side }));
    EXPECT_FALSE(anyPixelIn(name, { 0, 0, 2, table->getRowHeight() }));

    const auto mark = paintCell(*table, 0, DownloadTableColumn::resume, 65);
    EXPECT_TRUE(anyPixelIn(mark, { 3, 3, 59, 16 }));
    const auto green = mark.getPixelAt(32, 5);
    EXPECT_GT(green.getGreen(), green.getRed());
    const auto none = paintCell(*table, 1, DownloadTableColumn::resume, 65);
    EXPECT_FALSE(anyPixelIn(none, { 0, 0, 64, table->getRowHeight() }));
}

TEST_F(DownloadTablePaintTest, HostileNamesAreShownCleanedButSearchedRaw)
{
    const juce::String rtl = juce::String::fromUTF8("invoice\xe2\x80\xae" "fdp.exe");
    const juce::String isolate = juce::String::fromUTF8("a\xe2\x81\xa6" "b.txt");
    const juce::String huge = juce::String::repeatedString("n", 100000) + ".bin";
    auto table = makeTable({ viewRow("lf", "/dl/line\nfeed.txt"), viewRow("tab", "/dl/tab\there.txt"),
                             viewRow("rtl", "/dl/" + rtl), viewRow("iso", "/dl/" + isolate),
                             viewRow("huge", "/dl/" + huge) });

    for (int row = 0; row < table->getNumRows(); ++row)
    {
        const auto shown = DownloadRowText::getTableCellText(*table->getShownRow(row), (int) DownloadTableColumn::filename);
        SCOPED_TRACE(row);
        for (const juce::juce_wchar hidden : { (juce::juce_wchar) '\n', (juce::juce_wchar) '\t',
                                               (juce::juce_wchar) 0x202e, (juce::juce_wchar) 0x2066 })
            EXPECT_FALSE(shown.containsChar(hidden));
        EXPECT_LE(shown.length(), 1024);
        // Painting the full cell stays within it and finishes.
        const auto image = paintCell(*table, row, DownloadTableColumn::filename, 300);
        EXPECT_TRUE(anyPixelIn(image, { table->getRowHeight(), 0, 300 - table->getRowHeight() - 4, table->getRowHeight() }));
    }

    table->searchText = juce::String::charToString(0x202e) + "fdp";
    table->updateFilteredResults();
    ASSERT_EQ(table->getNumRows(), 1);
    EXPECT_EQ(table->getShownRow(0)->id, "rtl");
}

TEST_F(DownloadTablePaintTest, IconCacheKeepsTheRecentExtensionsOnly)
{
    juce::Array<DownloadSummary> rows;
    for (int i = 0; i < 100; ++i)
        rows.add(viewRow("p" + juce::String(i), "/dl/part." + juce::String(i).paddedLeft('0', 3)));
    rows.add(viewRow("pdf", "/dl/x.pdf"));
    rows.add(viewRow("PDF", "/dl/y.PDF"));
    auto table = makeTable(rows);
    for (int row = 0; row < table->getNumRows(); ++row)
        paintCell(*table, row, DownloadTableColumn::filename, 300);

    EXPECT_EQ(table->getIconCache().size(), FileIconCache::defaultCapacity);
    EXPECT_TRUE(table->getIconCache().contains("pdf"));
    EXPECT_TRUE(table->getIconCache().contains("PDF"));
    EXPECT_FALSE(table->getIconCache().contains("000"));
}

//==================================================================================================
// Column widths

namespace
{
std::map<int, int> columnWidths(DownloadTable& table)
{
    std::map<int, int> widths;
    for (const int id : { 1, 7, 2, 4, 8, 3, 5, 9 })
        widths[id] = table.getHeader().getColumnWidth(id);
    return widths;
}

const std::map<int, int> defaults { { 1, 350 }, { 7, 100 }, { 2, 50 }, { 4, 100 },
                                    { 8, 65 },  { 3, 70 },  { 5, 50 }, { 9, 65 } };

std::map<int, int> defaultsWith(std::map<int, int> changes)
{
    auto widths = defaults;
    for (const auto& [id, width] : changes)
        widths[id] = width;
    return widths;
}
}

TEST_F(DownloadTablePaintTest, StoredColumnWidths)
{
    struct Case
    {
        const char* text;
        std::map<int, int> expected;
    };
    const Case cases[] = {
        { "", defaults },
        { "-1,400", defaultsWith({ { 1, 400 } }) },
        { "-1,300,60,80,110,60,-1,120", defaultsWith({ { 1, 300 }, { 2, 60 }, { 3, 80 }, { 4, 110 }, { 5, 60 }, { 7, 120 } }) },
        { "abc", defaults },
        { "-1,99999999999,-5,0,x", defaults },
        { "-1,10001,51", defaultsWith({ { 2, 51 } }) },
        { "-1,1,2,3,4,5,6,7,8,9,10,11", defaultsWith({ { 1, 50 }, { 2, 50 }, { 3, 50 }, { 4, 50 }, { 5, 50 }, { 7, 50 }, { 8, 50 }, { 9, 50 } }) },
        { "-1,351,51,71,101,52,-1,101,66,67", defaultsWith({ { 1, 351 }, { 2, 51 }, { 3, 71 }, { 4, 101 }, { 5, 52 }, { 7, 101 }, { 8, 66 }, { 9, 67 } }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Settings::set("table_column_widths", c.text);
        DownloadTable table(*manager);
        EXPECT_EQ(columnWidths(table), c.expected);
    }
}

TEST_F(DownloadTablePaintTest, AColumnDragWritesTheWidthsOnceItHasStopped)
{
    Settings::set("table_column_widths", "");
    SettingWrites writes;
    {
        DownloadTable table(*manager);
        auto& header = table.getHeader();
        for (int step = 1; step <= 20; ++step)
        {
            header.setColumnWidth(1, 350 + step);
            table.tableColumnsResized(&header); // what the header reports for each step of a drag
        }
        EXPECT_EQ(writes.count("table_column_widths"), 0) << "nothing is written during the drag";

        table.getColumnSettle().flush();
        EXPECT_EQ(writes.count("table_column_widths"), 1);
        EXPECT_EQ(Settings::getString("table_column_widths"), "-1,370,50,70,100,50,-1,100,65,65");

        header.setColumnWidth(2, 90);
        table.tableColumnsResized(&header);
    }
    EXPECT_EQ(Settings::getString("table_column_widths"), "-1,370,90,70,100,50,-1,100,65,65")
        << "a width still waiting is written when the table goes";
}

TEST_F(DownloadTablePaintTest, ResizeStoresOnlyChangesAndReportsAFailedWriteOnce)
{
    juce::StringArray shown;
    ErrorNotice::setPresenter([&shown](const juce::String& message) { shown.add(message); });
    Settings::set("table_column_widths", "");
    DownloadTable table(*manager);

    table.getHeader().setColumnWidth(9, 80);
    table.saveColumnWidths();
    EXPECT_EQ(Settings::getString("table_column_widths"), "-1,350,50,70,100,50,-1,100,65,80");

    // The settings table refuses every write from now on.
    {
        const juce::ScopedLock databaseLock(Db::getInstance()->lock);
        auto connection = DbStorage(Db::getDatabaseFile()).open();
        connection.execute("CREATE TRIGGER refuse_insert BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'read-only'); END");
        connection.execute("CREATE TRIGGER refuse_update BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'read-only'); END");
    }
    table.saveColumnWidths(); // same widths: nothing is written, nothing fails
    EXPECT_TRUE(shown.isEmpty());

    table.getHeader().setColumnWidth(1, 300);
    EXPECT_NO_THROW(table.saveColumnWidths());
    table.getHeader().setColumnWidth(1, 310);
    EXPECT_NO_THROW(table.saveColumnWidths());
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(Settings::getString("table_column_widths"), "-1,350,50,70,100,50,-1,100,65,80");
    ErrorNotice::setPresenter({});
}

//==================================================================================================
// List rows

TEST_F(DownloadTablePaintTest, ListItemGeometryWithAndWithoutTheBar)
{
    DownloadListItem item;
    item.setSize(400, 60);
    auto running = viewRow("r", "/dl/r.zip", 1, DownloadStatus::downloading, false);
    running.bytesDone = 500;
    item.update(running, false);

    ASSERT_TRUE(item.getProgressBar().isVisible());
    // The bar draws the value it is given: unlike the framework's (which keeps its timer as a
    // private base), it must not wake the program every 30 ms, also in the hidden view.
    const auto& barTimer = (const juce::Timer&) static_cast<const juce::ProgressBar&>(item.getProgressBar());
    EXPECT_FALSE(barTimer.isTimerRunning());

    EXPECT_EQ(item.getNameSpan().getBounds(), juce::Rectangle<int>(48, 8, 262, 19));
    EXPECT_EQ(item.getStatusSpan().getBounds(), juce::Rectangle<int>(310, 8, 80, 19));
    EXPECT_EQ(item.getDetailSpan().getBounds(), juce::Rectangle<int>(48, 27, 342, 15));
    EXPECT_EQ(item.getProgressBar().getBounds(), juce::Rectangle<int>(48, 45, 342, 5));
    EXPECT_EQ(item.getIcon()->getDrawableBounds().isEmpty(), false);
    EXPECT_DOUBLE_EQ(item.getProgress(), 0.5);

    auto finished = running;
    finished.status = DownloadStatus::finished;
    finished.bytesDone = 1000;
    item.update(finished, true);
    EXPECT_FALSE(item.getProgressBar().isVisible());
    EXPECT_EQ(item.getNameSpan().getY(), 12);
    EXPECT_EQ(item.getDetailSpan().getY(), 31);
    EXPECT_DOUBLE_EQ(item.getProgress(), 1.0);
    EXPECT_EQ(item.getStatusSpan().text, tr("Status_Finished"));

    juce::Image image(juce::Image::ARGB, 400, 60, true);
    juce::Graphics g(image);
    item.paintEntireComponent(g, false);
    EXPECT_TRUE(sameColour(image.getPixelAt(200, 2), juce::Colour(DownloadListItem::selectedColour)));
}

TEST_F(DownloadTablePaintTest, ListItemRebuildsItsIconOnlyForANewExtension)
{
    DownloadListItem item;
    item.setSize(400, 60);
    item.update(viewRow("a", "/dl/a.zip"), false);
    const auto* first = item.getIcon();
    item.update(viewRow("b", "/dl/b.zip"), false);
    EXPECT_EQ(item.getIcon(), first);
    item.update(viewRow("c", "/dl/c.pdf"), false);
    EXPECT_NE(item.getIcon(), first);
}
