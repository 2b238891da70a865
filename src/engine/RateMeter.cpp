#include "RateMeter.h"

#include <numeric>

void RateMeter::reset(int64_t nowMilliseconds)
{
    const std::lock_guard<std::mutex> guard(lock);
    count = 0;
    sampleStart = nowMilliseconds;
    samples.clear();
}

void RateMeter::addBytes(int64_t bytes, int64_t nowMilliseconds)
{
    const std::lock_guard<std::mutex> guard(lock);
    count += bytes;
    const auto elapsed = nowMilliseconds - sampleStart;
    if (elapsed < sampleLength || elapsed <= 0)
        return;

    samples.push_back(static_cast<double>(count) * 1000.0 / static_cast<double>(elapsed));
    while (samples.size() > maxSamples)
        samples.pop_front();
    count = 0;
    sampleStart = nowMilliseconds;
}

double RateMeter::getRate() const
{
    const std::lock_guard<std::mutex> guard(lock);
    if (samples.empty())
        return 0.0;
    return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
}
