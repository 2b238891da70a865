#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// Keeps the program to one running instance per user. A lock file decides which launch is the
// primary; the primary listens on a Unix-domain socket beside it, and a later launch hands its
// command line over there and ends. Both live in a folder only the user can enter.
//
// The lock is released by the kernel when the process ends, so a crashed primary never blocks the
// next launch, and it is held until this object is destroyed, so a new primary never starts while
// the old one is still closing its database.
class SingleInstanceGuard
{
public:
    struct Timing
    {
        int connectionMilliseconds = 2000; // how long the primary reads one connection
        int answerMilliseconds = 5000;     // how long a later launch waits for the primary's answer
        int lockWaitMilliseconds = 30000;  // how long it waits for a primary that is shutting down
    };

    // A longer command line is refused by the primary (and cut to this by the sender).
    static constexpr int maxCommandLineBytes = 64 * 1024;

    enum class Outcome
    {
        primary,    // this process runs the program; call startServer
        handedOver, // the running instance took the command line; end this process with status 0
        failed      // getError() says why; end this process with status 1
    };

    explicit SingleInstanceGuard(juce::File folder);
    SingleInstanceGuard(juce::File folder, Timing timing);
    ~SingleInstanceGuard();

    // $XDG_RUNTIME_DIR/kel when that variable names an absolute folder, else /tmp/kel-<uid>.
    static juce::File defaultFolder();

    // Creates and checks the folder (a real directory owned by the user with no group or other
    // permissions), then takes the lock or hands the command line to the instance holding it.
    Outcome claim(const juce::String& commandLine);
    const juce::String& getError() const { return error; }

    // Primary only: answers later launches on a thread of its own and hands each command line to
    // receiver on the message thread. The message thread is never blocked by a client.
    void startServer(std::function<void(const juce::String& commandLine)> receiver);

    // Stops answering (later launches then wait for the lock); the lock stays held. Command lines
    // received but not yet delivered are dropped.
    void stopServer();

    juce::File getSocketFile() const { return folder.getChildFile("socket"); }
    juce::File getLockFile() const { return folder.getChildFile("lock"); }

private:
    class Server;

    bool prepareFolder();
    bool tryLock();
    bool handOver(const juce::String& commandLine);

    const juce::File folder;
    const Timing timing;
    int lockFd = -1;
    juce::String error;
    std::unique_ptr<Server> server;

    JUCE_DECLARE_NON_COPYABLE(SingleInstanceGuard)
};
