#pragma once

#include "KelToolbarBase.h"

// The queue manager's small toolbar: add a queue, delete the chosen one.
class QueueSettingsToolbar : public KelToolbarBase
{
public:
    QueueSettingsToolbar();
    ~QueueSettingsToolbar() override = default;
};
