#pragma once

// The command ids of the main window's top toolbar.
namespace MainToolbarCommand
{
enum
{
    addDownload = 1,
    resumeDownloads = 3,
    pauseDownloads = 4,
    settings = 7,
    scheduleDownloads = 8,
    showLog = 9,
    moveUp = 10,
    moveDown = 11,
    gridMode = 12,
    listMode = 13
};
}
