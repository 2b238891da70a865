#pragma once

#include <string>

// One row of the settings table; value is the stored text (encrypted for the proxy credentials).
struct DbSetting
{
    std::string key;
    std::string value;
};
