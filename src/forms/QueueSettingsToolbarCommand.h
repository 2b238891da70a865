#pragma once

// The commands of the queue manager's toolbar.
struct QueueSettingsToolbarCommand
{
    enum Id
    {
        addQueue = 1,
        deleteQueue = 2
    };
};
