#pragma once

// Item ids of the download context menu. 8 and 16 are not used. Two ranges carry a value in the
// id: moveToQueueBase + queue id, and speedLimitBase + bytes per second (the base itself: no
// limit). A value in a range lies between 0 and rangeSize - 1.
enum DownloadMenuCommand
{
    pauseDownload = 1,
    resumeDownload = 2,
    restartDownload = 3,
    removeDownload = 4,
    properties = 5,
    executeFile = 6,
    openLocation = 7,
    schedule = 9,
    moveUp = 10,
    moveDown = 11,
    moveToTop = 12,
    moveToBottom = 13,
    removeAll = 14,
    removeCompleted = 15,
    retryDownload = 17,
    move = 18,

    speedLimitBase = 800000000,
    moveToQueueBase = 1600000000,
    rangeSize = 100000000
};
