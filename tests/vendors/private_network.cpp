// SPDX-License-Identifier: Apache-2.0
#include "private_network.h"

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

// environ is declared so posix_spawnp can hand the test's own environment to ip.
extern char **environ;

namespace vendors_test {
namespace {

// Until enterPrivateNetwork succeeds this message stands, so tests skip if main never entered the
// namespace.
std::string problem = "the network namespace was not set up";

// Runs `ip` with the arguments; empty on success.
std::string runIp(std::vector<std::string> args)
{
    args.insert(args.begin(), "ip");
    std::vector<char *> argv;
    for (auto &arg : args) {
        // data() gives the non-const char pointers posix_spawnp takes. args is a by-value copy, so
        // these pointers stay valid until the child is waited for.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno, and it searches PATH for ip.
    if (const int error = posix_spawnp(&pid, "ip", nullptr, nullptr, argv.data(), environ); error != 0) {
        return std::string("cannot run ip: ") + std::strerror(error);
    }
    int status = 0;
    // A failed wait, an abnormal exit or a non-zero exit status are all reported the same way.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        // The bound stops before the trailing null entry, giving for example 'ip link set lo up'
        // failed.
        for (size_t i = 0; i + 1 < argv.size(); ++i) {
            line += (i ? " " : "") + std::string(argv[i]);
        }
        return "'" + line + "' failed";
    }
    return "";
}

}  // namespace

std::string enterPrivateNetwork()
{
    // Only the calling thread moves into the new namespace, which is why this must run before
    // threads start. The ip children spawned below inherit it and so configure it.
    if (unshare(CLONE_NEWNET) != 0) {
        problem = std::string("no network namespace of our own (unshare: ") + std::strerror(errno) + ")";
        return problem;
    }
    // The commands run in order and stop at the first failure, which stays as the problem. Both
    // BMC addresses go on loopback as /32, so connections to them stay local.
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"link", "set", "lo", "up"},
             {"addr", "add", std::string(kHpeBmcAddress) + "/32", "dev", "lo"},
             {"addr", "add", std::string(kUsbNicBmcAddress) + "/32", "dev", "lo"},
         }) {
        if (std::string failed = runIp(args); !failed.empty()) {
            problem = failed;
            return problem;
        }
    }
    problem.clear();
    return problem;
}

const std::string &privateNetworkProblem() { return problem; }

}  // namespace vendors_test
