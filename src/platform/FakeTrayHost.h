#pragma once

#include "TrayHost.h"

class FakeTrayHost : public TrayHost
{
public:
    explicit FakeTrayHost(bool presentAtStart) : present(presentAtStart) {}

    bool isPresent() override { return present; }

    bool present;
};
