#include "SingleInstanceGuard.h"

#include "EventFdWaker.h"
#include "Utf8Text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>

namespace
{
constexpr char answerByte = 1;

juce::int64 nowMilliseconds()
{
    return juce::Time::getMillisecondCounterHiRes();
}

bool fillSocketAddress(const juce::File& socketFile, sockaddr_un& address)
{
    const std::string path = socketFile.getFullPathName().toStdString();
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    return true;
}

// Waits until fd is readable or the deadline passes.
bool waitReadable(int fd, juce::int64 deadline)
{
    for (;;)
    {
        const auto remaining = deadline - nowMilliseconds();
        if (remaining <= 0)
            return false;
        pollfd entry { fd, POLLIN, 0 };
        const int ready = ::poll(&entry, 1, (int) remaining);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= (size_t) sent;
    }
    return true;
}
}

//==================================================================================================
class SingleInstanceGuard::Server : private juce::Thread
{
public:
    // The thread's name has at most 15 characters, or the system keeps none.
    Server(int listeningFd, int connectionMilliseconds, std::function<void(const juce::String&)> receiver)
        : juce::Thread("KEL_Instance"),
          listenFd(listeningFd),
          connectionTimeout(connectionMilliseconds),
          deliver(std::move(receiver)),
          alive(std::make_shared<std::atomic<bool>>(true))
    {
        startThread();
    }

    ~Server() override
    {
        alive->store(false);
        signalThreadShouldExit();
        stopSignal.wake();
        stopThread(connectionTimeout + 1000);
        ::close(listenFd);
    }

private:
    void run() override
    {
        // The thread sleeps until a launch connects or the guard stops: an idle program must not
        // wake for it. Without the stop signal it looks for the stop now and then instead.
        const int waitMilliseconds = stopSignal.isValid() ? -1 : 100;
        while (! threadShouldExit())
        {
            if (! stopSignal.waitFor(listenFd, waitMilliseconds))
                continue;
            const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            serve(client);
            ::close(client);
        }
    }

    void serve(int client)
    {
        ucred peer {};
        socklen_t length = sizeof(peer);
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid())
        {
            juce::Logger::writeToLog("Single instance: refused a connection from another user");
            return;
        }

        std::string commandLine;
        if (! readCommandLine(client, commandLine))
            return;

        post(Utf8Text::fromBytes(commandLine));
        sendAll(client, &answerByte, 1);
    }

    // The whole message up to the sender's end of writing, within the size and time bounds.
    bool readCommandLine(int client, std::string& commandLine)
    {
        const auto deadline = nowMilliseconds() + connectionTimeout;
        char buffer[4096];
        for (;;)
        {
            if (threadShouldExit() || ! waitReadable(client, deadline))
            {
                juce::Logger::writeToLog("Single instance: a later launch sent no complete command line in time");
                return false;
            }
            const auto received = ::recv(client, buffer, sizeof(buffer), 0);
            if (received < 0 && errno == EINTR)
                continue;
            if (received <= 0)
                return received == 0;
            commandLine.append(buffer, (size_t) received);
            if (commandLine.size() > (size_t) maxCommandLineBytes)
            {
                juce::Logger::writeToLog("Single instance: refused a command line over the size limit");
                return false;
            }
        }
    }

    void post(const juce::String& commandLine)
    {
        juce::MessageManager::callAsync([receiver = deliver, stillAlive = alive, commandLine] {
            if (stillAlive->load())
                receiver(commandLine);
        });
    }

    const int listenFd;
    const int connectionTimeout;
    const std::function<void(const juce::String&)> deliver;
    const std::shared_ptr<std::atomic<bool>> alive;
    EventFdWaker stopSignal; // woken once when the guard stops
};

//==================================================================================================
SingleInstanceGuard::SingleInstanceGuard(juce::File lockFolder) : SingleInstanceGuard(std::move(lockFolder), Timing())
{
}

SingleInstanceGuard::SingleInstanceGuard(juce::File lockFolder, Timing timingToUse)
    : folder(std::move(lockFolder)), timing(timingToUse)
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    stopServer();
    if (lockFd >= 0)
        ::close(lockFd);
}

juce::File SingleInstanceGuard::defaultFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return juce::File(Utf8Text::fromCString(runtime)).getChildFile("kel");
    return juce::File("/tmp/kel-" + juce::String((juce::int64) ::getuid()));
}

SingleInstanceGuard::Outcome SingleInstanceGuard::claim(const juce::String& commandLine)
{
    if (! prepareFolder())
        return Outcome::failed;

    const auto deadline = nowMilliseconds() + timing.lockWaitMilliseconds;
    for (;;)
    {
        if (tryLock())
            return Outcome::primary;
        if (handOver(commandLine))
            return Outcome::handedOver;
        // The holder does not answer: it is starting or shutting down. Wait for either to end.
        if (nowMilliseconds() >= deadline)
        {
            error = "Another kel is still running and does not answer (" + getLockFile().getFullPathName() + ")";
            return Outcome::failed;
        }
        juce::Thread::sleep(50);
    }
}

bool SingleInstanceGuard::prepareFolder()
{
    sockaddr_un address;
    if (! fillSocketAddress(getSocketFile(), address))
    {
        error = "The path " + getSocketFile().getFullPathName().quoted() + " is too long for a socket";
        return false;
    }

    const std::string path = folder.getFullPathName().toStdString();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = "Cannot create " + folder.getFullPathName().quoted() + ": " + juce::String(std::strerror(errno));
        return false;
    }

    // lstat, so that a symbolic link planted in the folder's place is refused rather than followed.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || ! S_ISDIR(status.st_mode) || status.st_uid != ::getuid()
        || (status.st_mode & 077) != 0)
    {
        error = "Refusing to use " + folder.getFullPathName().quoted()
                + ": it must be a folder owned by this user that no one else can enter";
        return false;
    }
    return true;
}

bool SingleInstanceGuard::tryLock()
{
    if (lockFd < 0)
    {
        lockFd = ::open(getLockFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd < 0)
            return false;
    }
    return ::flock(lockFd, LOCK_EX | LOCK_NB) == 0;
}

bool SingleInstanceGuard::handOver(const juce::String& commandLine)
{
    sockaddr_un address;
    fillSocketAddress(getSocketFile(), address);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        const std::string bytes = commandLine.toStdString().substr(0, (size_t) maxCommandLineBytes);
        if (sendAll(fd, bytes.data(), bytes.size()) && ::shutdown(fd, SHUT_WR) == 0
            && waitReadable(fd, nowMilliseconds() + timing.answerMilliseconds))
        {
            char answer = 0;
            answered = ::recv(fd, &answer, 1, 0) == 1 && answer == answerByte;
        }
    }
    ::close(fd);
    return answered;
}

void SingleInstanceGuard::startServer(std::function<void(const juce::String& commandLine)> receiver)
{
    jassert(lockFd >= 0 && server == nullptr);
    sockaddr_un address;
    fillSocketAddress(getSocketFile(), address);

    // We hold the lock, so a socket file left here belongs to a primary that has ended.
    ::unlink(address.sun_path);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0)
    {
        juce::Logger::writeToLog("Single instance: cannot listen on " + getSocketFile().getFullPathName() + ": "
                                 + juce::String(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    server = std::make_unique<Server>(fd, timing.connectionMilliseconds, std::move(receiver));
}

void SingleInstanceGuard::stopServer()
{
    if (server == nullptr)
        return;
    server.reset();
    ::unlink(getSocketFile().getFullPathName().toRawUTF8());
}
