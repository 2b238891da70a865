#pragma once

#include <string>

// One row of the logins table; username and password hold their stored (encrypted) form.
struct DbLogin
{
    std::string username;
    std::string password;
    std::string domain;
};
