#include "ReceiveRateSampler.h"

#include "ResourceUsage.h"

#include <cstdio>
#include <sstream>
#include <string>

ReceiveRateSampler::ReceiveRateSampler(int serverPort, double window) : port(serverPort), windowSeconds(window)
{
}

bool ReceiveRateSampler::readConnections()
{
    const auto command = "ss -tinH state connected 'dport = :" + std::to_string(port) + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;

    // ss prints a line per socket (state, Recv-Q, Send-Q, local, peer) and an indented line of
    // TCP details after it.
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        text.append(buffer, got);
    const bool ok = pclose(pipe) == 0;

    std::istringstream lines(text);
    std::string line;
    std::string local;
    juce::int64 queued = 0;
    while (std::getline(lines, line))
    {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        if (line[0] != ' ' && line[0] != '\t')
        {
            std::string state, peer;
            fields >> state >> queued;
            std::string sendQueue;
            fields >> sendQueue >> local >> peer;
            continue;
        }
        const auto at = line.find("bytes_received:");
        if (at == std::string::npos || local.empty())
            continue;
        const auto received = std::stoll(line.substr(at + 15));
        takenByConnection[local] = juce::jmax(takenByConnection[local], (juce::int64) received - queued);
        local.clear();
    }
    return ok;
}

bool ReceiveRateSampler::sample()
{
    if (!readConnections())
        return false;
    juce::int64 total = 0;
    for (const auto& [connection, taken] : takenByConnection)
        total += taken;
    samples.push_back({ monotonicSeconds(), total });
    return true;
}

int ReceiveRateSampler::windowStartIndex() const
{
    // The window opens at the last sample before the first byte, so an early rush counts.
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i].bytes > 0)
            return (int) i - 1;
    return -1;
}

bool ReceiveRateSampler::windowIsOver() const
{
    const auto start = windowStartIndex();
    return start >= 0 && samples.back().seconds - samples[(size_t) start].seconds >= windowSeconds;
}

ReceiveRateSampler::Figures ReceiveRateSampler::getFigures() const
{
    Figures figures;
    const auto start = windowStartIndex();
    if (start < 0)
        return figures;

    // The window ends at the first sample windowSeconds after its start, or at the last sample
    // when the program ended before that; the average is over the full window either way, so a
    // program that stopped early is not flattered.
    const auto& first = samples[(size_t) start];
    size_t end = (size_t) start;
    while (end + 1 < samples.size() && samples[end].seconds - first.seconds < windowSeconds)
        ++end;

    figures.windowOpened = true;
    figures.windowSeconds = juce::jmax(windowSeconds, samples[end].seconds - first.seconds);
    figures.windowBytes = samples[end].bytes - first.bytes;
    figures.averageBytesPerSecond = (double) figures.windowBytes / figures.windowSeconds;

    // Every span inside the window from a sample to the first sample at least one second later.
    size_t later = 0;
    for (size_t i = (size_t) start; i <= end; ++i)
    {
        later = juce::jmax(later, i + 1);
        while (later <= end && samples[later].seconds - samples[i].seconds < 1.0)
            ++later;
        if (later > end)
            break;
        const auto span = samples[later].seconds - samples[i].seconds;
        const auto rate = (double) (samples[later].bytes - samples[i].bytes) / span;
        figures.largestOneSecondBytesPerSecond = juce::jmax(figures.largestOneSecondBytesPerSecond, rate);
    }
    return figures;
}

bool ReceiveRateSampler::writeTrace(const juce::File& file) const
{
    juce::String text;
    for (const auto& sample : samples)
        text << juce::String(sample.seconds - samples.front().seconds, 3) << " " << sample.bytes << "\n";
    return file.replaceWithText(text);
}
