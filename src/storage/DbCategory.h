#pragma once

#include <string>

// One row of the categories table, which is kept in step with the schema but holds no rows.
struct DbCategory
{
    int id = 0;
    std::string name;
    std::string downloadPath;
    bool rememberPath = false;
    std::string extensions;
    std::string matchingWebsites;
};
