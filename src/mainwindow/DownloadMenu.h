#pragma once

#include "DownloadSummary.h"
#include "QueueInfo.h"
#include "SelectedStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

// The download context menu as data: what it offers for a selection, built without showing
// anything, so the choice of items, ticks and enabled flags can be checked on its own. Turned
// into a pop-up menu only to be shown.
class DownloadMenu
{
public:
    // Everything the menu and its commands need, taken once when the menu opens; the commands
    // act on these ids even when the view's rows change meanwhile.
    struct Selection
    {
        juce::Array<DownloadSummary> rows; // ascending row order
        juce::StringArray ids;             // the same order
        SelectedStatus status;
        bool destinationExists = false;    // of the single selected download
        juce::String scheduleText;         // preset of the schedule dialog
        juce::Array<QueueInfo> queues;

        bool isSingle() const { return rows.size() == 1; }
    };

    struct Item
    {
        enum class Kind
        {
            command,
            separator,
            subMenu
        };

        Kind kind = Kind::command;
        int id = 0;
        juce::String text;
        bool enabled = true;
        bool ticked = false;
        std::vector<Item> subItems;
    };

    // The speed choices offered besides no limit: 128 KiB/s doubling up to 32 MiB/s.
    static juce::Array<int> getSpeedChoices();

    static std::vector<Item> build(const Selection& selection);
    static juce::PopupMenu toPopupMenu(const std::vector<Item>& items);

    // The queue id a queue item carries, or nothing for a queue whose id does not fit the range
    // (only a damaged database has such ids).
    static std::optional<int> getQueueItemId(int queueId);

private:
    static Item command(int id, const char* key, bool enabled = true, bool ticked = false);
    static Item separator();
    static Item queueSubMenu(const Selection& selection, bool tickCurrentQueue);
    static Item speedSubMenu(int currentLimit);
    static void addMoveAndSchedule(std::vector<Item>& items, const Selection& selection);
};
