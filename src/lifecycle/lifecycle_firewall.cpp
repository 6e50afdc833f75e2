// SPDX-License-Identifier: Apache-2.0
// The library as one client of the host firewall's httpClient ruleset, through kovcli.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "core/status_codes.h"
#include "core/log.h"
#include "lifecycle/lifecycle.h"
#include "zezodovo.h"

extern char **environ;

namespace {

// Fixed command lines: nothing from outside the library ever joins them.
constexpr char kFirewallNotLoaded[] =
    "kovcli network firewall get |                 awk '$1==\"Loaded:\" && $2==\"false\" {exit 3}'";
constexpr char kAddClient[] = "kovcli network firewall ruleset client add --ruleset-id httpClient";
constexpr char kRemoveClient[] = "kovcli network firewall ruleset client remove --ruleset-id httpClient";
constexpr int kNotLoadedExitCode = 3;

// The shell's wait status; -1 when it could not be run.
int runShell(const char *commandLine)
{
    char shell[] = "sh";
    char option[] = "-c";
    char *argv[] = {shell, option, const_cast<char *>(commandLine), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return waitStatus;
}

bool firewallNotLoaded()
{
    const int waitStatus = runShell(kFirewallNotLoaded);
    return waitStatus != -1 && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == kNotLoadedExitCode;
}

QuarnStatus changeClients(const char *commandLine, QuarnStatus failure)
{
    if (firewallNotLoaded()) {
        return quarn::status::kSuccess;
    }
    return runShell(commandLine) == 0 ? quarn::status::kSuccess : failure;
}

}  // namespace

// Callers log the failures.
QuarnStatus quarn::lifecycle::addFirewallHttpClient()
{
    return changeClients(kAddClient, quarn::status::kFirewallAdd);
}

QuarnStatus Quarnlib_AddFirewallHttpClient(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::lifecycle::addFirewallHttpClient();
}

QuarnStatus quarn::lifecycle::removeFirewallHttpClient()
{
    return changeClients(kRemoveClient, quarn::status::kFirewallRemove);
}

QuarnStatus Quarnlib_RemoveFirewallHttpClient(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::lifecycle::removeFirewallHttpClient();
}
