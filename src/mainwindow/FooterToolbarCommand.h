#pragma once

// The command ids of the queue footer's toolbar.
namespace FooterToolbarCommand
{
enum
{
    resumeQueue = 1,
    pauseQueue = 2,
    queueSettings = 3
};
}
