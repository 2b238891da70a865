#include "DownloadTableColumnWidths.h"

#include "NumberText.h"

void DownloadTableColumnWidths::setWidth(int columnId, int width)
{
    if (width <= 0)
        return;
    widths[columnId] = width;
    maxColumnId = juce::jmax(maxColumnId, columnId);
}

std::optional<int> DownloadTableColumnWidths::getWidth(int columnId) const
{
    const auto found = widths.find(columnId);
    if (found == widths.end())
        return std::nullopt;
    return found->second;
}

bool DownloadTableColumnWidths::loadValues(ValueArray& values)
{
    for (int columnId = 0; columnId < values.size(); ++columnId)
    {
        const int width = NumberText::toInt(values[columnId]);
        if (width <= maxStoredWidth)
            setWidth(columnId, width);
    }
    return true;
}

void DownloadTableColumnWidths::saveValues(ValueArray& values) const
{
    for (int columnId = 0; columnId <= maxColumnId; ++columnId)
    {
        const auto width = getWidth(columnId);
        values.add(width ? juce::String(*width) : juce::String("-1"));
    }
}
