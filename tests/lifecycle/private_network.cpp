// SPDX-License-Identifier: Apache-2.0
#include "private_network.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lifecycle_test {
namespace {

// Starts non-empty so privateNetworkReady is false until enterPrivateNetwork succeeds; an empty
// text means ready.
std::string problem = "the network namespace was not set up";

// Fixed command lines only.
constexpr const char *kSetup[] = {
    "ip link set lo up",
    "ip addr add 16.1.15.1/32 dev lo",
    "ip addr add 192.168.11.9/32 dev lo",
    "ip addr add 169.254.1.9/32 dev lo",
};

}  // namespace

std::string enterPrivateNetwork()
{
    // unshare moves only the calling thread into the new namespace, which is why the call must
    // come before any thread starts.
    if (unshare(CLONE_NEWNET) != 0) {
        problem = std::string("cannot make a network namespace: ") + std::strerror(errno);
        return problem;
    }
    for (const char *command : kSetup) {
        // Stops at the first command that fails and keeps its text as the reason; the commands
        // after it are not run.
        if (std::system(command) != 0) {
            problem = std::string("'") + command + "' failed in the namespace";
            return problem;
        }
    }
    problem.clear();
    return problem;
}

bool privateNetworkReady() { return problem.empty(); }

const std::string &privateNetworkProblem() { return problem; }

}  // namespace lifecycle_test
