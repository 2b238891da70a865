#pragma once

#include <sys/resource.h>

// CPU time and peak resident memory of this process or of its waited-for children, as the
// kernel accounts them (getrusage).
class ResourceUsage
{
public:
    static ResourceUsage ofSelf();
    static ResourceUsage fromRusage(const struct rusage& usage);

    // User plus system time, in seconds.
    double cpuSeconds = 0;
    // The largest resident set the process ever had, in KiB.
    long peakRssKiB = 0;
};

// Seconds on a monotonic clock, for wall times.
double monotonicSeconds();
