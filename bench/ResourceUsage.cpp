#include "ResourceUsage.h"

#include <ctime>

namespace
{
double toSeconds(const struct timeval& value)
{
    return (double) value.tv_sec + (double) value.tv_usec / 1.0e6;
}
} // namespace

ResourceUsage ResourceUsage::ofSelf()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return fromRusage(usage);
}

ResourceUsage ResourceUsage::fromRusage(const struct rusage& usage)
{
    ResourceUsage result;
    result.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    result.peakRssKiB = usage.ru_maxrss;
    return result;
}

double monotonicSeconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double) now.tv_sec + (double) now.tv_nsec / 1.0e9;
}
