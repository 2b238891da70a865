#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// A real tray host program (trayer, tint2) started for a test with its output silenced, and
// ended by its process id when the object goes.
class HostProgram
{
public:
    explicit HostProgram(std::vector<std::string> arguments);
    ~HostProgram();

    bool started() const { return pid > 0; }

    // Whether the program can be found on PATH.
    static bool isInstalled(const std::string& program);

    HostProgram(const HostProgram&) = delete;
    HostProgram& operator=(const HostProgram&) = delete;

private:
    pid_t pid = -1;
};
