#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// An FTP server for tests: Debian's pyftpdlib (package python3-pyftpdlib) in a child process,
// listening on 127.0.0.1 on an ephemeral port, with its passive data connections on 127.0.0.1
// too. It gives read-only anonymous access to a temporary folder of its own, which the test
// fills through servePattern and serveBytes. Every command line a client sends is logged.
// The destructor kills the child and reaps it, then deletes the folder.
class TestFtpServer
{
public:
    // Only bounds a server that never comes up: starting Python and its FTP library on a loaded
    // machine may take far longer than on an idle one.
    static constexpr auto startTimeout = std::chrono::seconds(120);

    // Starts the server and waits until it listens. Throws std::runtime_error (with the server's
    // own output) when it exits or does not listen within startTimeout.
    TestFtpServer();
    ~TestFtpServer();

    TestFtpServer(const TestFtpServer&) = delete;
    TestFtpServer& operator=(const TestFtpServer&) = delete;

    // Serves name (a plain file name) with size bytes of BytePattern from offset 0; replaces what
    // name served before in one step, so a running transfer sees either the old file or the new.
    void servePattern(const std::string& name, int64_t size);
    void serveBytes(const std::string& name, const std::string& content);
    void remove(const std::string& name);

    // Data connections opened from now on send about this many bytes per second at most, each
    // (0: as fast as they can, the start setting).
    void setBytesPerSecond(int64_t bytesPerSecond);

    int getPort() const { return port; }
    // "ftp://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;

    // The command lines clients sent, in the order the server read them ("REST 8388608",
    // "RETR big.bin", ...; passwords included, anonymous ones being e-mail addresses).
    std::vector<std::string> getCommands() const;
    // The arguments of every command named verb ("REST" gives the offsets asked for).
    std::vector<std::string> getArguments(const std::string& verb) const;
    void clearCommands();

    // What the server wrote to its standard output and error.
    std::string getServerOutput() const;

private:
    void start();
    void waitUntilListening();
    bool hasExited();
    void killAndReap();
    void writeAtomically(const std::filesystem::path& path, const std::string& content);

    std::filesystem::path folder;
    std::filesystem::path root;
    std::filesystem::path portFile;
    std::filesystem::path commandLog;
    std::filesystem::path outputLog;
    std::filesystem::path rateFile;
    pid_t child = -1;
    int port = 0;
};
