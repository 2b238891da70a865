#include "FileAccessCounter.h"

#include <chrono>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

FileAccessCounter::FileAccessCounter(const std::string& folder)
    : descriptor(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
    if (descriptor >= 0)
        watch = inotify_add_watch(descriptor, folder.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MODIFY);
}

FileAccessCounter::~FileAccessCounter()
{
    if (descriptor >= 0)
        close(descriptor);
}

void FileAccessCounter::count(double seconds, const std::string& fileName)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    alignas(inotify_event) char buffer[16384];
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd source { descriptor, POLLIN, 0 };
        if (poll(&source, 1, (int) left.count()) <= 0)
            continue;
        const auto length = read(descriptor, buffer, sizeof(buffer));
        for (ssize_t offset = 0; offset < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += (ssize_t) (sizeof(inotify_event) + event->len);
            if (! fileName.empty() && (event->len == 0 || fileName != event->name))
                continue;
            opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
            writesClosed += (event->mask & IN_CLOSE_WRITE) != 0 ? 1 : 0;
            modifications += (event->mask & IN_MODIFY) != 0 ? 1 : 0;
        }
    }
}
