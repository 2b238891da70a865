#include <gtest/gtest.h>

#include "StandardStreams.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <vector>

namespace
{
// In a child process: closes the given standard descriptors, fills the gaps, and exits 0 when
// the next file opened gets a number above the standard ones and the filled ones are usable.
int exitStatusAfterStartingWithClosed(const std::vector<int>& closed)
{
    const pid_t child = fork();
    if (child == 0)
    {
        for (int descriptor : closed)
            close(descriptor);
        if (! StandardStreams::ensureOpen())
            _exit(10);
        const int next = open("/dev/null", O_RDONLY);
        if (next <= STDERR_FILENO)
            _exit(20 + next);
        if (write(STDOUT_FILENO, "", 0) != 0 || fcntl(STDIN_FILENO, F_GETFD) == -1)
            _exit(30);
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}

TEST(StandardStreams, AClosedStandardDescriptorIsNeverTakenByTheNextFile)
{
    for (const auto& closed : { std::vector<int> { 2 }, std::vector<int> { 0 }, std::vector<int> { 1, 2 },
                                std::vector<int> { 0, 1, 2 }, std::vector<int> {} })
    {
        SCOPED_TRACE(testing::PrintToString(closed));
        EXPECT_EQ(exitStatusAfterStartingWithClosed(closed), 0)
            << "10: not filled; 20 + n: the next file got descriptor n; 30: a filled one is unusable";
    }
}
