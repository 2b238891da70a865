#pragma once

#include "Serializable.h"

#include <map>
#include <optional>

// The user's widths of the table's columns, kept in the setting table_column_widths as
// "-1,350,50,..." where the value at index i is the width of column id i and "-1" marks an id
// without a width.
class DownloadTableColumnWidths : public Serializable
{
public:
    // A stored width above this comes from a damaged setting and is ignored: it would only make
    // the header's sums overflow.
    static constexpr int maxStoredWidth = 10000;

    // Stores a width above 0; other widths are ignored.
    void setWidth(int columnId, int width);
    std::optional<int> getWidth(int columnId) const;

    // Reads each value as a saturating number; values of 0 or below, not numbers or above
    // maxStoredWidth leave their column without a width. Always succeeds.
    bool loadValues(ValueArray& values) override;
    void saveValues(ValueArray& values) const override;

    int getMaxColumnId() const { return maxColumnId; }

private:
    std::map<int, int> widths;
    int maxColumnId = 0;
};
