#pragma once

#include "KelToolbarBase.h"

// The main window's top toolbar: add, resume, pause, schedule, move up and move down from the
// left; settings, log, grid and list from the right edge inwards.
class KelToolbar : public KelToolbarBase
{
public:
    KelToolbar();
    ~KelToolbar() override = default;
};
