#pragma once

// What the selected downloads have in common, for the toolbar and the context menu. Finished
// downloads count but set no flag.
struct SelectedStatus
{
    bool anyPaused = false;
    bool anyNotPaused = false;
    bool anyFailed = false;
    int count = 0;
};
