#include "TestFtpServer.h"

#include "BytePattern.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
// Debian's interpreter, where python3-pyftpdlib is installed, whatever python3 comes first on
// PATH; -I keeps PYTHON* variables and user packages out.
constexpr const char* python = "/usr/bin/python3";

// Binds before it writes the port file, so the port it names already takes connections. The
// anonymous user gets pyftpdlib's default read-only rights ("elr"); passive data connections are
// opened on the control connection's own address, 127.0.0.1. Each data connection reads the rate
// file when it opens.
constexpr const char* serverScript = R"PY(
import logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root, port_file, command_log, rate_file = sys.argv[1:5]
logging.basicConfig(level=logging.INFO, format="%(message)s")

class DataHandler(ThrottledDTPHandler):
    def __init__(self, sock, cmd_channel):
        try:
            with open(rate_file) as rate:
                self.write_limit = max(0, int(rate.read()))
        except (OSError, ValueError):
            self.write_limit = 0
        super().__init__(sock, cmd_channel)

class Handler(FTPHandler):
    masquerade_address = None
    permit_foreign_addresses = False

    def pre_process_command(self, line, cmd, arg):
        with open(command_log, "a") as log:
            log.write(line + "\n")
        return super().pre_process_command(line, cmd, arg)

authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
Handler.authorizer = authorizer
Handler.dtp_handler = DataHandler
server = FTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".part", "w") as out:
    out.write(str(server.address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever(handle_exit=False)
)PY";

std::filesystem::path makeUniqueFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kel-test-ftp-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a folder for the test FTP server");
    return pattern;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void checkPlainName(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        throw std::invalid_argument("not a plain file name: " + name);
}
}

TestFtpServer::TestFtpServer()
    : folder(makeUniqueFolder()),
      root(folder / "root"),
      portFile(folder / "port"),
      commandLog(folder / "commands.log"),
      outputLog(folder / "server.log"),
      rateFile(folder / "rate")
{
    try
    {
        std::filesystem::create_directory(root);
        start();
        waitUntilListening();
    }
    catch (...)
    {
        killAndReap();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        throw;
    }
}

TestFtpServer::~TestFtpServer()
{
    killAndReap();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void TestFtpServer::start()
{
    // posix_spawn, not fork: a child of a process with many threads may not allocate before it
    // runs exec, and the tests run servers and downloads on threads of their own.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The server holds no descriptor of the test process (another server's listening socket
    // would otherwise stay open for as long as the child lives).
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    const std::string rootText = root.string();
    const std::string portText = portFile.string();
    const std::string logText = commandLog.string();
    const std::string rateText = rateFile.string();
    const char* arguments[] = { python,           "-I",           "-c",           serverScript, rootText.c_str(),
                                portText.c_str(), logText.c_str(), rateText.c_str(), nullptr };

    const int error = ::posix_spawn(&child, python, &actions, nullptr, const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        child = -1;
        throw std::runtime_error(std::string("cannot start ") + python + ": " + std::strerror(error));
    }
}

void TestFtpServer::waitUntilListening()
{
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (!std::filesystem::exists(portFile))
    {
        if (hasExited())
            throw std::runtime_error("the test FTP server exited (is python3-pyftpdlib installed?): "
                                     + getServerOutput());
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the test FTP server did not listen in time: " + getServerOutput());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    port = std::atoi(readFile(portFile).c_str());
    if (port <= 0)
        throw std::runtime_error("the test FTP server wrote no port: " + getServerOutput());
}

bool TestFtpServer::hasExited()
{
    int status = 0;
    const auto result = ::waitpid(child, &status, WNOHANG);
    if (result == child || (result < 0 && errno == ECHILD))
    {
        child = -1;
        return true;
    }
    return false;
}

void TestFtpServer::killAndReap()
{
    if (child <= 0)
        return;
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    child = -1;
}

void TestFtpServer::setBytesPerSecond(int64_t bytesPerSecond)
{
    writeAtomically(rateFile, std::to_string(bytesPerSecond));
}

void TestFtpServer::writeAtomically(const std::filesystem::path& path, const std::string& content)
{
    const auto part = folder / (path.filename().string() + ".staging");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write " + part.string());
    }
    std::filesystem::rename(part, path);
}

void TestFtpServer::servePattern(const std::string& name, int64_t size)
{
    serveBytes(name, BytePattern::bytes(0, size));
}

void TestFtpServer::serveBytes(const std::string& name, const std::string& content)
{
    checkPlainName(name);
    writeAtomically(root / name, content);
}

void TestFtpServer::remove(const std::string& name)
{
    checkPlainName(name);
    std::filesystem::remove(root / name);
}

std::string TestFtpServer::url(const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string(port) + path;
}

std::vector<std::string> TestFtpServer::getCommands() const
{
    std::vector<std::string> commands;
    std::istringstream lines(readFile(commandLog));
    for (std::string line; std::getline(lines, line);)
        commands.push_back(line);
    return commands;
}

std::vector<std::string> TestFtpServer::getArguments(const std::string& verb) const
{
    std::vector<std::string> arguments;
    const auto prefix = verb + " ";
    for (const auto& command : getCommands())
        if (command.compare(0, prefix.size(), prefix) == 0)
            arguments.push_back(command.substr(prefix.size()));
    return arguments;
}

void TestFtpServer::clearCommands()
{
    std::ofstream(commandLog, std::ios::trunc);
}

std::string TestFtpServer::getServerOutput() const
{
    return readFile(outputLog);
}
