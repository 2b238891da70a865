#pragma once

#include "KelToolbarBase.h"

// The queue footer's small toolbar: resume the chosen queue, pause it, open the queue manager.
class FooterToolbar : public KelToolbarBase
{
public:
    FooterToolbar();
    ~FooterToolbar() override = default;
};
