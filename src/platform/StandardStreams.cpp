#include "StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
bool isOpen(int descriptor)
{
    return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

bool fillWithNullDevice(int descriptor)
{
    // Left without close-on-exec: started programs are meant to inherit it.
    const int opened = open("/dev/null", O_RDWR);
    if (opened < 0)
        return false;
    if (opened == descriptor)
        return true;
    const bool moved = dup2(opened, descriptor) == descriptor;
    close(opened);
    return moved;
}
}

bool StandardStreams::ensureOpen()
{
    bool allOpen = true;
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
        if (! isOpen(descriptor) && ! fillWithNullDevice(descriptor))
            allOpen = false;
    return allOpen;
}
