#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, given no value, removes) an environment variable for the lifetime of the object and
// puts the previous state back afterwards.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(std::string variableName, const std::optional<std::string>& value)
        : name(std::move(variableName))
    {
        if (const char* current = std::getenv(name.c_str()))
            previous = current;
        set(value);
    }

    ~ScopedEnvironmentVariable() { set(previous); }

    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) const
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    std::string name;
    std::optional<std::string> previous;
};
