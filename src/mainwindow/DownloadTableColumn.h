#pragma once

// Column ids of the download table. 6 is not used; the ids are stored in table_column_widths,
// so they never change.
enum class DownloadTableColumn
{
    filename = 1,
    size = 2,
    speed = 3,
    downloaded = 4,
    eta = 5,
    status = 7,
    progress = 8,
    resume = 9
};
