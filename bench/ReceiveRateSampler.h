#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// Watches how fast downloaders take bytes from one server port, at short intervals, and judges
// the rate against a limit. The count is what the client programs have read from their TCP
// connections to that port (bytes received minus what still waits in the socket's receive
// queue, from `ss -ti`), so it does not depend on how a program writes its file or which
// calls it reads with, and the kernel's receive buffering is not counted as the program's
// burst. The same sampler serves every downloader, so kel and its peers are measured alike.
//
// The measuring window opens just before the first byte is taken and lasts windowSeconds; the
// sample before the first byte is its start, so a rush at the start is inside it.
class ReceiveRateSampler
{
public:
    struct Sample
    {
        double seconds = 0; // monotonic time
        juce::int64 bytes = 0;
    };

    struct Figures
    {
        bool windowOpened = false;
        double windowSeconds = 0;       // how long the window actually lasted
        juce::int64 windowBytes = 0;    // bytes taken inside it
        double averageBytesPerSecond = 0;
        double largestOneSecondBytesPerSecond = 0; // over every 1 s span of samples in the window
    };

    ReceiveRateSampler(int serverPort, double windowSeconds);

    // Takes one sample; false when the connections could not be listed.
    bool sample();

    // True once the window has opened and windowSeconds have passed since.
    bool windowIsOver() const;

    Figures getFigures() const;

    // Every sample as "seconds bytes" lines, seconds counted from the first sample.
    bool writeTrace(const juce::File& file) const;

private:
    bool readConnections();
    int windowStartIndex() const;

    const int port;
    const double windowSeconds;
    // The bytes each client connection (by its local address) had taken when last seen; a
    // closed connection keeps its last count, so the sum only grows.
    std::map<std::string, juce::int64> takenByConnection;
    std::vector<Sample> samples;
};
