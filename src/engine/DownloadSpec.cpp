#include "DownloadSpec.h"

#include <cmath>

JUCE_IMPLEMENT_SINGLETON(DownloadSpec)

DownloadSpec::DownloadSpec()
    : juce::ThreadPool(juce::jmax(1, juce::SystemStats::getNumCpus()))
{
}

DownloadSpec::~DownloadSpec()
{
    removeAllJobs(true, stopTimeoutMilliseconds);
    clearSingletonInstance();
}

juce::int64 DownloadSpec::getChunkSize(juce::int64 length, bool resumable)
{
    if (length < mebibyte || !resumable)
        return length;

    const auto tenthInMebibytes = std::round(static_cast<double>(length) / static_cast<double>(mebibyte) / 10.0);
    const auto size = static_cast<juce::int64>(tenthInMebibytes) * mebibyte;
    return juce::jlimit(minChunkSize, maxChunkSize, size);
}
