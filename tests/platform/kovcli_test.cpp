// SPDX-License-Identifier: Apache-2.0
// Our kovcli, run through a real shell from PATH as the library runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Decodes std::system's wait status: the exit code on a normal exit, -1 when the shell was killed
// by a signal.
int exitCode(const char *command)
{
    const int status = std::system(command);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the first line is read, since the state file holds one count.
std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

const char kAdd[] = "kovcli network firewall ruleset client add --ruleset-id httpClient";
const char kRemove[] = "kovcli network firewall ruleset client remove --ruleset-id httpClient";
// The library's own probe: exit code 3 when the firewall module is not loaded.
const char kFirewallProbe[] =
    "kovcli network firewall get |                 awk '$1==\"Loaded:\" && $2==\"false\" {exit 3}'";

}  // namespace

TEST(Kovcli, KeepsTheHttpClientCountInItsStateFile)
{
    // A per-process name keeps parallel runs apart; removing it first makes the count start from
    // nothing, so two adds give 2.
    const auto state = std::filesystem::temp_directory_path() / ("kovcli-state-" + std::to_string(getpid()));
    std::filesystem::remove(state);
    setenv("KOVCLI_STATE_FILE", state.c_str(), 1);

    EXPECT_EQ(exitCode(kAdd), 0);
    EXPECT_EQ(exitCode(kAdd), 0);
    EXPECT_EQ(readFile(state), "2");
    EXPECT_EQ(exitCode(kRemove), 0);
    EXPECT_EQ(exitCode(kRemove), 0);
    EXPECT_EQ(readFile(state), "0");
    // Removing at zero fails and leaves the count at 0 instead of going below it.
    EXPECT_NE(exitCode(kRemove), 0);
    EXPECT_EQ(readFile(state), "0");
    // Only the httpClient ruleset is accepted; stderr is discarded.
    EXPECT_NE(exitCode("kovcli network firewall ruleset client add --ruleset-id sshServer 2>/dev/null"), 0);

    unsetenv("KOVCLI_STATE_FILE");
    // Without KOVCLI_STATE_FILE an add fails.
    EXPECT_NE(exitCode((std::string(kAdd) + " 2>/dev/null").c_str()), 0);
    std::filesystem::remove(state);
}

TEST(Kovcli, ReportsWhetherTheFirewallModuleIsLoaded)
{
    // Unset means loaded, so awk finds no "false" and exits 0; "false" makes it exit 3.
    unsetenv("KOVCLI_FIREWALL_LOADED");
    EXPECT_EQ(exitCode(kFirewallProbe), 0);
    setenv("KOVCLI_FIREWALL_LOADED", "false", 1);
    EXPECT_EQ(exitCode(kFirewallProbe), 3);
    unsetenv("KOVCLI_FIREWALL_LOADED");
}
