// SPDX-License-Identifier: Apache-2.0
// Quarnlib_Init and Quarnlib_Cleanup: the counts, the firewall client, the
// record, and the undo of a failed first initialisation.
#include <jansson.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "lifecycle/lifecycle.h"
#include "lifecycle_fixture.h"
#include "platform/simulated_host.h"
#include "zezodovo.h"

namespace lifecycle_test {
namespace {

using InitTest = LifecycleTest;

std::string byte(unsigned value) { return std::string(1, static_cast<char>(value)); }

// Disabling Dell credential bootstrapping, as the IPMI log shows it.
constexpr char kDellBootstrapOff[] = "30 d0 00 43 03 00 00 00 03 00 00";

bool sent(const std::string &ipmiRequest)
{
    const auto requests = sharedBmc().ipmiRequests();
    return std::find(requests.begin(), requests.end(), ipmiRequest) != requests.end();
}

// A BMC whose Get Device ID reports this IANA number (3 bytes, least significant first).
std::string bmcOfVendor(const std::string &ianaHex)
{
    return R"({"vendor": "dell", "rules": [{"netfn": "0x06", "cmd": "0x01",
               "replies": [{"data": "00 20 81 02 10 02 bf )" +
           ianaHex + R"( 00 01 00 00 00 00"}]}]})";
}

TEST_F(InitTest, AnUnknownVendorLeavesTheProcessUninitialised)
{
    const struct {
        const char *ianaHex;
        const char *message;
    } cases[] = {{"00 00 00", "Unknown vendor ID 0.\n"}, {"92 10 00", "Unknown vendor ID 4242.\n"}};
    for (const auto &c : cases) {
        log.clear();
        useBmc(bmcOfVendor(c.ianaHex));

        EXPECT_EQ(Quarnlib_Init(), 4u) << c.ianaHex;

        EXPECT_TRUE(log.contains(c.message)) << log.joined();
        EXPECT_TRUE(log.contains("QUARN initialization failed!"));
        EXPECT_EQ(lockBytes(), byte(0));
        EXPECT_EQ(firewallClients(), "0");
        EXPECT_EQ(vendorSpec, nullptr);
        EXPECT_EQ(quarn::lifecycle::initCountForTesting(), 0);
    }
}

TEST_F(InitTest, AFailedVendorReadIsReturnedAndUndone)
{
    useBmc(R"({"vendor": "dell", "open_errors": [13]})");

    EXPECT_EQ(Quarnlib_Init(), 24u);

    EXPECT_TRUE(log.contains("Failed to get IPMI Vendor ID Error: Failed to open IPMI char device \n"));
    EXPECT_EQ(lockBytes(), byte(0));
    EXPECT_EQ(firewallClients(), "0");
    EXPECT_EQ(vendorSpec, nullptr);
}

TEST_F(InitTest, AFailedFirewallRegistrationRestoresTheCounts)
{
    unsetenv("KOVCLI_STATE_FILE");

    EXPECT_EQ(Quarnlib_Init(), 39u);

    EXPECT_TRUE(log.contains("Failed to increase HTTP ruleset client count, status Failed to activate httpClient "
                             "firewall rule, retry"));
    EXPECT_EQ(lockBytes(), byte(0));
    EXPECT_EQ(quarn::lifecycle::initCountForTesting(), 0);
    EXPECT_TRUE(sharedBmc().ipmiRequests().empty());
}

TEST_F(InitTest, AnUnusableLockFileStopsInitBeforeAnythingElse)
{
    std::filesystem::create_symlink(directory_ + "/elsewhere", lockPath());

    EXPECT_EQ(Quarnlib_Init(), 1u);

    EXPECT_TRUE(log.contains("failed to read Quarnlib_HolderCount!"));
    EXPECT_EQ(firewallClients(), "");
    EXPECT_TRUE(sharedBmc().ipmiRequests().empty());
    EXPECT_FALSE(std::filesystem::exists(directory_ + "/elsewhere"));
}

TEST_F(InitTest, ACountThatCannotBeRaisedStopsInit)
{
    // Every record of who raised the count is taken: each still names a
    // firewall client of a process that is gone.
    std::string records;
    for (int record = 0; record < 4096; ++record) {
        records += byte(0) + byte(1);
    }
    std::ofstream(directory_ + "/.quarn.holders", std::ios::binary) << records;

    EXPECT_EQ(Quarnlib_Init(), 1u);

    EXPECT_TRUE(log.contains("failed to raise Quarnlib_HolderCount!")) << log.joined();
    EXPECT_TRUE(log.contains("Failed to keep a holder record")) << log.joined();
    EXPECT_EQ(lockBytes(), "");
    EXPECT_EQ(firewallClients(), "");
    EXPECT_EQ(quarn::lifecycle::initCountForTesting(), 0);
    EXPECT_TRUE(sharedBmc().ipmiRequests().empty());
}

// A clean-up without its initialisation lowers the host's count, but has
// nothing of this process to tear down: no second firewall removal, and the
// next initialisation is still the process's first.
TEST_F(InitTest, AnUnmatchedCleanupOnlyLowersTheHostCount)
{
    writeLock(byte(1));
    setFirewallClients("1");

    EXPECT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_EQ(Quarnlib_Cleanup(), 0u);

    EXPECT_EQ(lockBytes(), byte(0));
    EXPECT_EQ(firewallClients(), "1");
    EXPECT_EQ(quarn::lifecycle::initCountForTesting(), 0);
    EXPECT_TRUE(sharedBmc().ipmiRequests().empty());
    EXPECT_TRUE(log.lines().empty()) << log.joined();
}

class FullInitTest : public LifecycleTest {
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        if (!IsSkipped()) {
            requirePrivateNetwork();
        }
    }
};

TEST_F(FullInitTest, DellBootstrapAccountIsGoneAfterTheLastCleanup)
{
    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();
    ASSERT_NE(vendorSpec, nullptr);
    ASSERT_NE(vendorSpec->userName, nullptr);
    const std::string bootstrapUser = vendorSpec->userName;
    auto hasBootstrapAccount = [&] {
        const auto names = sharedBmc().accountNames();
        return std::find(names.begin(), names.end(), bootstrapUser) != names.end();
    };
    EXPECT_TRUE(hasBootstrapAccount());
    // Switching bootstrapping off makes the BMC delete the accounts it handed out.
    ASSERT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_TRUE(sent(kDellBootstrapOff));
    EXPECT_FALSE(hasBootstrapAccount());
}

TEST_F(FullInitTest, DellHostInitialisesOnceAndTearsDownWithItsLastHolder)
{
    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();

    ASSERT_NE(vendorSpec, nullptr);
    EXPECT_EQ(vendorSpec->vendorId, 674u);
    EXPECT_STREQ(vendorSpec->serverUrl, "https://127.0.0.1");
    EXPECT_STREQ(vendorSpec->vendorName, "Dell");
    EXPECT_STREQ(vendorSpec->oemName, "Dell");
    EXPECT_NE(vendorSpec->userName, nullptr);
    EXPECT_EQ(lockBytes(), byte(1));
    EXPECT_EQ(firewallClients(), "1");

    // A second holder in the process only counts.
    useBmc(R"({"vendor": "dell"})");
    VendorSpec *record = vendorSpec;
    ASSERT_EQ(Quarnlib_Init(), 0u);
    EXPECT_EQ(vendorSpec, record);
    EXPECT_EQ(lockBytes(), byte(2));
    EXPECT_EQ(firewallClients(), "1");
    EXPECT_TRUE(sharedBmc().ipmiRequests().empty());

    ASSERT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_EQ(vendorSpec, record);
    EXPECT_EQ(lockBytes(), byte(1));
    EXPECT_EQ(firewallClients(), "1");
    EXPECT_FALSE(sent(kDellBootstrapOff));

    // The last holder on the host switches bootstrapping off again.
    ASSERT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_EQ(vendorSpec, nullptr);
    EXPECT_EQ(lockBytes(), byte(0));
    EXPECT_EQ(firewallClients(), "0");
    EXPECT_TRUE(sent(kDellBootstrapOff));

    EXPECT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_EQ(firewallClients(), "0");
    EXPECT_FALSE(log.contains("Failed to decrease HTTP ruleset client count")) << log.joined();

    // Uninitialised again: the next holder sets everything up anew.
    ASSERT_EQ(Quarnlib_Init(), 0u);
    EXPECT_NE(vendorSpec, nullptr);
    EXPECT_EQ(firewallClients(), "1");
    EXPECT_EQ(quarn::lifecycle::initCountForTesting(), 1);
}

TEST_F(FullInitTest, BootstrappingStaysOnWhileAnotherProcessHoldsTheLibrary)
{
    writeLock(byte(1));

    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();
    EXPECT_EQ(lockBytes(), byte(2));
    ASSERT_EQ(Quarnlib_Cleanup(), 0u);

    EXPECT_EQ(lockBytes(), byte(1));
    EXPECT_EQ(vendorSpec, nullptr);
    EXPECT_EQ(firewallClients(), "0");
    EXPECT_FALSE(sent(kDellBootstrapOff));
}

TEST_F(FullInitTest, AFirewallThatIsNotLoadedIsNoObstacle)
{
    setenv("KOVCLI_FIREWALL_LOADED", "false", 1);
    unsetenv("KOVCLI_STATE_FILE");

    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();
    EXPECT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_EQ(vendorSpec, nullptr);
}

TEST_F(FullInitTest, AFailureAfterTheVendorsInitialisationUndoesEverything)
{
    sharedBmc().addFault(R"({"method": "GET", "path": "/redfish/v1/Systems/System.Embedded.1", "status": 500})");

    EXPECT_EQ(Quarnlib_Init(), 1u);

    EXPECT_TRUE(log.contains("QUARN Init failed to get Redfish Oem object!"));
    EXPECT_EQ(vendorSpec, nullptr);
    EXPECT_EQ(lockBytes(), byte(0));
    EXPECT_EQ(firewallClients(), "0");
    EXPECT_EQ(quarn::lifecycle::initCountForTesting(), 0);
}

// A holder killed between Init and Cleanup is found gone by the next
// process's calls: off the count, its firewall client removed, and the last
// holder's work done when no live holder is left.
TEST_F(FullInitTest, AHolderKilledBeforeItsCleanupIsNotCountedForEver)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        const char initialised = Quarnlib_Init() == 0 ? 'y' : 'n';
        if (write(ready[1], &initialised, 1) == 1) {
            pause();
        }
        _exit(1);
    }
    close(ready[1]);
    char initialised = 0;
    EXPECT_EQ(read(ready[0], &initialised, 1), 1);
    close(ready[0]);
    EXPECT_EQ(initialised, 'y');
    EXPECT_EQ(lockBytes(), byte(1));
    EXPECT_EQ(firewallClients(), "1");
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);

    uint8_t count = 9;
    EXPECT_EQ(Quarnlib_HolderCountRead(&count), 0u);
    EXPECT_EQ(count, 0) << "a dead holder is not counted";

    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();
    EXPECT_EQ(lockBytes(), byte(1));
    EXPECT_EQ(firewallClients(), "1") << "the dead holder's client removed, this one's added";
    EXPECT_FALSE(sent(kDellBootstrapOff));

    ASSERT_EQ(Quarnlib_Cleanup(), 0u) << log.joined();
    EXPECT_EQ(lockBytes(), byte(0));
    EXPECT_EQ(firewallClients(), "0");
    EXPECT_TRUE(sent(kDellBootstrapOff));
}

// Whether the last holder leaves is not guessed from an old count.
TEST_F(FullInitTest, ACleanupThatCannotLowerTheCountLeavesBootstrappingOn)
{
    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();
    std::filesystem::remove(lockPath());
    std::filesystem::create_symlink(directory_ + "/elsewhere", lockPath());

    EXPECT_EQ(Quarnlib_Cleanup(), 1u);

    EXPECT_TRUE(log.contains("failed to lower Quarnlib_HolderCount!")) << log.joined();
    EXPECT_TRUE(log.contains("holder count unknown")) << log.joined();
    EXPECT_FALSE(sent(kDellBootstrapOff));
    EXPECT_EQ(vendorSpec, nullptr);
    EXPECT_EQ(firewallClients(), "0");
}

struct VendorCase {
    const char *name;
    const char *ipmiScript;
    uint32_t vendorId;
    const char *serverUrl;
    const char *userName;  // nullptr: the bootstrap account the BMC handed out
};

class VendorDispatchTest : public FullInitTest, public testing::WithParamInterface<VendorCase> {};

// HPE's credential record in the TPM: the suite BMC's administrator.
std::string hpeTpmHost(const testing_support::WholeBmcOptions &bmc)
{
    std::string record(71, '\0');
    record.replace(0, bmc.user.size(), bmc.user);
    record.replace(32, bmc.password.size(), bmc.password);
    std::string hex;
    for (const unsigned char c : record) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return R"({"tpm": {"nvIndexes": {"0x85F57864": ")" + hex + R"("}}})";
}

// The server's vendor, as its BMC tells over IPMI, picks the host initialisation.
TEST_P(VendorDispatchTest, EachVendorsHostIsInitialisedAndReleased)
{
    const VendorCase &c = GetParam();
    useBmc(c.ipmiScript);
    auto host = testing_support::SimulatedHost::fromJson(hpeTpmHost(sharedBmc().options()));

    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();

    ASSERT_NE(vendorSpec, nullptr);
    EXPECT_EQ(vendorSpec->vendorId, c.vendorId);
    EXPECT_STREQ(vendorSpec->serverUrl, c.serverUrl);
    ASSERT_NE(vendorSpec->userName, nullptr);
    if (c.userName != nullptr) {
        EXPECT_STREQ(vendorSpec->userName, c.userName);
    }
    EXPECT_STREQ(vendorSpec->vendorName, "Dell");  // the simulated BMC's Redfish tree
    EXPECT_STREQ(vendorSpec->oemName, "Dell");

    ASSERT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_EQ(vendorSpec, nullptr);
    EXPECT_EQ(lockBytes(), byte(0));
    EXPECT_EQ(firewallClients(), "0");
    // Only a Dell BMC has its bootstrapping switched off; elsewhere the call is quietly not supported.
    EXPECT_EQ(sent(kDellBootstrapOff), c.vendorId == 674);
    EXPECT_FALSE(log.contains("Failed to Disable IPMI Bootstrap")) << log.joined();
}

INSTANTIATE_TEST_SUITE_P(
    Vendors, VendorDispatchTest,
    testing::Values(VendorCase{"Dell", R"({"vendor": "dell"})", 674, "https://127.0.0.1", nullptr},
                    VendorCase{"Hpe", R"({"vendor": "hpe"})", 47196, "https://16.1.15.1", "admin"},
                    VendorCase{"Lenovo", R"({"vendor": "lenovo"})", 19046, "https://127.0.0.1", "tvx-nimbrel-rf"},
                    VendorCase{"Fujitsu", R"({"vendor": "fujitsu", "bootstrap_enabled": false})", 10368,
                               "https://127.0.0.1", "tvx-nimbrel-rf"}),
    [](const testing::TestParamInfo<VendorCase> &info) { return info.param.name; });

struct SessionCase {
    const char *name;
    bool realSession;
    int tokenType;  // 2: the token is the session's
    QuarnStatus status;
    bool deleted;
};

class SessionCleanupTest : public FullInitTest, public testing::WithParamInterface<SessionCase> {};

// A record holding a session token: clean-up ends that session with the
// record's user name and password, and completes even when it cannot. A
// record whose token is not the session's leaves the session alone.
TEST_P(SessionCleanupTest, CleanupDeletesTheRecordsSession)
{
    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();
    std::string sessionId = "no-such-session";
    if (GetParam().realSession) {
        const auto &options = sharedBmc().options();
        const std::string answer = sharedBmc().asAdministrator(
            "POST", "/redfish/v1/SessionService/Sessions",
            R"({"UserName": ")" + options.user + R"(", "Password": ")" + options.password + R"("})");
        std::unique_ptr<json_t, decltype(&json_decref)> session(json_loads(answer.c_str(), 0, nullptr), json_decref);
        sessionId = json_string_value(json_object_get(session.get(), "Id"));
    }
    vendorSpec->sessionId = strdup(sessionId.c_str());
    vendorSpec->token = strdup("a token the deletion must not use");
    vendorSpec->tokenType = GetParam().tokenType;
    sharedBmc().clearRequests();

    EXPECT_EQ(Quarnlib_Cleanup(), GetParam().status);

    const auto requests = sharedBmc().requests();
    const bool deleted = std::any_of(requests.begin(), requests.end(), [&](const testing_support::Request &r) {
        return r.method == "DELETE" && r.path == "/redfish/v1/SessionService/Sessions/" + sessionId && r.status < 300;
    });
    EXPECT_EQ(deleted, GetParam().deleted);
    EXPECT_EQ(log.contains("Failed to delete session no-such-session\n"), GetParam().status != 0);
    EXPECT_EQ(vendorSpec, nullptr);
    EXPECT_EQ(firewallClients(), "0");
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionCleanupTest,
                         testing::Values(SessionCase{"Open", true, 2, 0, true},
                                         SessionCase{"Unknown", false, 2, 49, false},
                                         SessionCase{"NotTheSessionsToken", true, 1, 0, false}),
                         [](const testing::TestParamInfo<SessionCase> &info) { return info.param.name; });

}  // namespace
}  // namespace lifecycle_test
