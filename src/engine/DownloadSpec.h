#pragma once

#include <juce_core/juce_core.h>

// The probe pool: one thread per processor, on which DownloadSpecJobs run. Created on first use;
// the manager deletes it at shut-down, which stops running probes and waits for them.
class DownloadSpec : public juce::ThreadPool
{
public:
    static constexpr int stopTimeoutMilliseconds = 10000;
    static constexpr juce::int64 mebibyte = 1048576;
    static constexpr juce::int64 minChunkSize = 8 * mebibyte;
    static constexpr juce::int64 maxChunkSize = 256 * mebibyte;

    ~DownloadSpec();

    // The chunk size of a file: about a tenth of it in whole MiB, from 8 to 256 MiB, when it is
    // at least 1 MiB and takes ranges; otherwise the whole length (so one chunk).
    static juce::int64 getChunkSize(juce::int64 length, bool resumable);

    JUCE_DECLARE_SINGLETON(DownloadSpec, false)

private:
    DownloadSpec();
};
