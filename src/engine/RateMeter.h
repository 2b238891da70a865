#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

// A download's current speed: bytes are counted into samples of at least sampleMilliseconds;
// the rate is the mean of the last maxSamples samples. Safe from any thread.
class RateMeter
{
public:
    static constexpr size_t maxSamples = 5;

    explicit RateMeter(int64_t sampleMilliseconds = 1000) : sampleLength(sampleMilliseconds) {}

    // Starts afresh at now: no count, no samples.
    void reset(int64_t nowMilliseconds);

    void addBytes(int64_t bytes, int64_t nowMilliseconds);

    // Bytes per second; 0 before the first sample.
    double getRate() const;

private:
    const int64_t sampleLength;
    mutable std::mutex lock;
    int64_t count = 0;
    int64_t sampleStart = 0;
    std::deque<double> samples;
};
