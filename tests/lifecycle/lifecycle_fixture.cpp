// SPDX-License-Identifier: Apache-2.0
#include "lifecycle_fixture.h"

#include <keyutils.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lifecycle/lifecycle.h"
#include "private_network.h"
#include "zezodovo.h"

namespace lifecycle_test {
namespace {

// Inside the private network the BMC listens on port 443 of every address, so it answers at the
// fixed addresses the namespace put on loopback; otherwise the default options are kept and full
// initialisations get skipped.
testing_support::WholeBmcOptions bmcOptions()
{
    testing_support::WholeBmcOptions options;
    if (privateNetworkReady()) {
        options.host = "0.0.0.0";
        options.port = 443;
    }
    return options;
}

// Returns "absent" when the file cannot be opened, so callers can tell a missing file from an
// empty one; the content is read in binary, so zero bytes come through unchanged.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "absent";
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

testing_support::WholeBmc &sharedBmc()
{
    // A function-local static: the BMC is built once, on first use, with options fixed by whether
    // the namespace was ready at that moment, and every later test reuses it.
    static testing_support::WholeBmc bmc(bmcOptions());
    return bmc;
}

void LifecycleTest::SetUp()
{
    // Joining a fresh anonymous session keyring gives each test a key cache of its own; if that
    // fails the test is skipped before any directory is made.
    if (keyctl_join_session_keyring(nullptr) < 0) {
        GTEST_SKIP() << "kernel keyring unavailable: " << std::strerror(errno);
    }
    char pattern[] = "/tmp/lifecycle-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    quarn::lifecycle::setLockDirectoryForTesting(directory_);
    // The lock file and kovcli's client count both live in the per-test directory, so no test sees
    // another's state.
    setenv("KOVCLI_STATE_FILE", (directory_ + "/firewall-clients").c_str(), 1);
    unsetenv("KOVCLI_FIREWALL_LOADED");
    useBmc(R"({"vendor": "dell"})");
}

void LifecycleTest::TearDown()
{
    // Calls Cleanup until the init count reaches zero, undoing every nested Init a failed test
    // left behind, before the lock directory is reset.
    while (quarn::lifecycle::initCountForTesting() > 0) {
        Quarnlib_Cleanup();
    }
    quarn::lifecycle::setLockDirectoryForTesting("");
    unsetenv("KOVCLI_STATE_FILE");
    unsetenv("KOVCLI_FIREWALL_LOADED");
    // directory_ stays empty when SetUp skipped before mkdtemp, so nothing is removed then;
    // removal errors are ignored.
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

std::string LifecycleTest::lockPath() const { return directory_ + "/.quarn.lock"; }

std::string LifecycleTest::lockBytes() const { return readFile(lockPath()); }

void LifecycleTest::writeLock(const std::string &bytes) const
{
    std::ofstream(lockPath(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string LifecycleTest::firewallClients() const
{
    const std::string text = readFile(directory_ + "/firewall-clients");
    // Only the first line is the count, since the file holds it followed by a newline; a missing
    // file reads as "".
    return text == "absent" ? "" : text.substr(0, text.find('\n'));
}

void LifecycleTest::setFirewallClients(const std::string &count) const
{
    std::ofstream(directory_ + "/firewall-clients") << count << "\n";
}

void LifecycleTest::requirePrivateNetwork()
{
    if (!privateNetworkReady()) {
        GTEST_SKIP() << "needs the suite's own network namespace: " << privateNetworkProblem();
    }
}

}  // namespace lifecycle_test
