#pragma once

#include "TrayHost.h"

class X11TrayHost : public TrayHost
{
public:
    bool isPresent() override;
};
