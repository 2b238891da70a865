#pragma once

#include "ProcessType.h"

#include <vector>

// Records every switch, in order.
class FakeProcessType : public ProcessType
{
public:
    void showAsRegularApplication(bool regular) override { switches.push_back(regular); }

    std::vector<bool> switches;
};
