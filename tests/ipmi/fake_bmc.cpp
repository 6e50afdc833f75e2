// SPDX-License-Identifier: Apache-2.0
#include "fake_bmc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The process's own environment, read by currentEnvironment and handed unchanged to the responder.
extern char **environ;

namespace ipmi_test {
namespace {

// Limit on each single wait for the responder's next byte; poll restarts it per byte, so a slow
// trickle of bytes can take longer than this in total.
constexpr int kStartLimitMs = 60000;

// Copies environ into owned strings, so entries can be replaced for a child without changing this
// process's environment.
std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

// Replaces the first entry that starts with "name=", or appends one. Matching on the '=' keeps
// "LD_PRELOAD" from matching a longer name such as "LD_PRELOAD_X".
void setEntry(std::vector<std::string> &entries, const std::string &name, const std::string &value)
{
    for (auto &entry : entries) {
        if (entry.rfind(name + "=", 0) == 0) {
            entry = name + "=" + value;
            return;
        }
    }
    entries.push_back(name + "=" + value);
}

// Builds the null-terminated array that posix_spawn wants. The pointers point into `strings`, so
// both vectors must stay alive and unchanged until the spawn returns.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (auto &s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// A file that cannot be opened gives an empty string. runUnderFake and requests depend on this.
std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the responder's first line, waiting at most kStartLimitMs.
std::string firstLine(int fd)
{
    std::string line;
    pollfd ready{fd, POLLIN, 0};
    // Stops on a timeout, a poll error, end of file, a failed read or a newline. A responder that
    // exits before it writes anything gives an empty line.
    while (poll(&ready, 1, kStartLimitMs) == 1) {
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n') {
            break;
        }
        line += c;
    }
    return line;
}

}  // namespace

FakeBmc::FakeBmc()
{
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // literal.
    char pattern[] = "/tmp/fake-bmc-XXXXXX";
    directory_ = mkdtemp(pattern);
    socketPath_ = directory_ + "/bmc.sock";
    logPath_ = directory_ + "/requests.log";

    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end, and the read end is closed there, so this
    // process is the pipe's only reader.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {"python3", ZEZODOVO_SOURCE_DIR "/bmc-simulator/ipmi_responder.py",
                                     "--vendor", "dell", "--socket", socketPath_, "--log", logPath_};
    auto argv = pointers(args);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading. Then the child's exit gives end of
    // file instead of a wait up to the limit.
    close(out[1]);
    // When the spawn failed there is nothing to wait for, and the empty line fails the check
    // below.
    const std::string ready = pid_ > 0 ? firstLine(out[0]) : "";
    close(out[0]);
    // ADD_FAILURE is non-fatal. The object stays usable, and pid_ is kept so that the destructor
    // still stops a responder that did start.
    if (ready != "READY") {
        ADD_FAILURE() << "the IPMI responder did not start";
    }
}

FakeBmc::~FakeBmc()
{
    if (pid_ > 0) {
        // SIGTERM then waitpid reaps the child. The files are unlinked before rmdir because rmdir
        // only removes an empty directory.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    unlink(logPath_.c_str());
    unlink(socketPath_.c_str());
    rmdir(directory_.c_str());
}

void FakeBmc::reset(const std::string &script)
{
    std::string line = "RESET " + script;
    // The responder reads one line per request, so newlines in the script become spaces; for
    // example "{\n}" is sent as "RESET { }\n".
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += '\n';

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialised and at most size-1 bytes are copied, so sun_path always ends
    // in a NUL. Longer paths are cut short.
    std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    std::string reply;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        char c = 0;
        while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
            reply += c;
        }
    }
    close(fd);
    ASSERT_EQ(reply, "OK") << "reset with " << script;
}

std::vector<std::string> FakeBmc::requests() const
{
    std::vector<std::string> lines;
    std::istringstream text(readFile(logPath_));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The static BMC starts once, on first use, and is destroyed at exit. The static bool makes setenv
// run only once, after the socket path is known.
FakeBmc &sharedBmc()
{
    static FakeBmc bmc;
    static const bool pointed = setenv("FAKE_IPMI_SOCKET", bmc.socketPath().c_str(), 1) == 0;
    (void)pointed;
    return bmc;
}

ProgramResult runUnderFake(const std::vector<std::string> &command)
{
    const FakeBmc &bmc = sharedBmc();
    const std::string outPath = bmc.directory() + "/program.out";
    const std::string errPath = bmc.directory() + "/program.err";

    auto environment = currentEnvironment();
    // This replaces any existing LD_PRELOAD, so the child loads only the shim.
    setEntry(environment, "LD_PRELOAD", FAKE_IPMI_SHIM);
    const char *asan = std::getenv("ASAN_OPTIONS");
    // Adds to the caller's options; for example "detect_leaks=1" becomes
    // "detect_leaks=1:verify_asan_link_order=0". This stops ASan from rejecting a preload that
    // comes before its runtime.
    setEntry(environment, "ASAN_OPTIONS",
             (asan != nullptr ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0");
    auto envp = pointers(environment);
    std::vector<std::string> args = command;
    auto argv = pointers(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files, not pipes, so the child can never block on a full pipe while this
    // process sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramResult result;
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // exitStatus stays -1 when the spawn fails or when the child ends by a signal.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

// Cuts each line after its first ": "; for example "zezodovo:exchange:42: IPMI Response..."
// becomes "IPMI Response...". Lines without ": " are kept whole.
std::vector<std::string> logMessages(const testing_support::LogCapture &log)
{
    std::vector<std::string> result;
    for (const auto &line : log.lines()) {
        const size_t end = line.find(": ");
        result.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return result;
}

// The count includes "." and ".." and the descriptor that opendir holds itself. Only a comparison
// between two calls means anything. The count is 0 if /proc cannot be read.
size_t openDescriptors()
{
    size_t count = 0;
    if (DIR *fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) {
            ++count;
        }
        closedir(fds);
    }
    return count;
}

}  // namespace ipmi_test
