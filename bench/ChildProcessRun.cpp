#include "ChildProcessRun.h"

#include "ResultWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace
{
constexpr double sampleIntervalSeconds = 0.1;
constexpr useconds_t exitCheckMicroseconds = 2000; // the wall time's resolution
constexpr double killGraceSeconds = 10.0;

[[noreturn]] void execChild(const ChildProcessRun::Options& options)
{
    const auto logPath = options.log == juce::File() ? juce::String("/dev/null") : options.log.getFullPathName();
    const int fd = open(logPath.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
    {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0)
    {
        dup2(devNull, STDIN_FILENO);
        close(devNull);
    }

    std::vector<std::string> arguments;
    for (const auto& argument : options.command)
        arguments.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    execvp(argv[0], argv.data());
    _exit(127);
}
} // namespace

ChildProcessRun::Result ChildProcessRun::run(const Options& options)
{
    Result result;
    if (options.command.isEmpty())
        return result;

    const auto start = monotonicSeconds();
    const pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0)
        execChild(options);
    result.started = true;

    std::optional<ReceiveRateSampler> sampler;
    if (options.rateWindowSeconds)
        sampler.emplace(options.ratePort, *options.rateWindowSeconds);

    std::optional<double> termSentAt;
    double nextSample = start;
    for (;;)
    {
        int status = 0;
        struct rusage usage {};
        const pid_t waited = wait4(pid, &status, WNOHANG, &usage);
        if (waited == pid)
        {
            result.wallSeconds = monotonicSeconds() - start;
            result.usage = ResourceUsage::fromRusage(usage);
            if (WIFEXITED(status))
                result.exitCode = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                result.exitSignal = WTERMSIG(status);
            break;
        }

        const auto now = monotonicSeconds();
        if (sampler && !termSentAt && now >= nextSample)
        {
            sampler->sample();
            nextSample += sampleIntervalSeconds;
        }

        if (!termSentAt)
        {
            const bool windowOver = sampler && sampler->windowIsOver();
            const bool outOfTime = now - start >= options.timeoutSeconds;
            if (windowOver || outOfTime)
            {
                result.stoppedAfterWindow = windowOver;
                result.timedOut = !windowOver;
                kill(pid, SIGTERM);
                termSentAt = now;
            }
        }
        else if (now - *termSentAt >= killGraceSeconds)
        {
            kill(pid, SIGKILL);
        }
        usleep(exitCheckMicroseconds);
    }

    if (sampler)
    {
        result.rate = sampler->getFigures();
        if (options.rateTrace != juce::File())
            sampler->writeTrace(options.rateTrace);
    }
    return result;
}

void ChildProcessRun::report(const Result& result)
{
    ResultWriter::write("started", result.started ? 1 : 0);
    ResultWriter::write("exit_code", result.exitCode);
    ResultWriter::write("exit_signal", result.exitSignal);
    ResultWriter::write("timed_out", result.timedOut ? 1 : 0);
    ResultWriter::write("stopped_after_window", result.stoppedAfterWindow ? 1 : 0);
    ResultWriter::write("wall_seconds", result.wallSeconds);
    ResultWriter::write("cpu_seconds", result.usage.cpuSeconds);
    ResultWriter::write("peak_rss_kib", (juce::int64) result.usage.peakRssKiB);
    if (result.rate)
    {
        ResultWriter::write("rate_window_opened", result.rate->windowOpened ? 1 : 0);
        ResultWriter::write("rate_window_seconds", result.rate->windowSeconds);
        ResultWriter::write("rate_window_bytes", result.rate->windowBytes);
        ResultWriter::write("rate_average_bps", result.rate->averageBytesPerSecond);
        ResultWriter::write("rate_largest_1s_bps", result.rate->largestOneSecondBytesPerSecond);
    }
}
