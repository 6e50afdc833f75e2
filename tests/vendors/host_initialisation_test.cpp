// SPDX-License-Identifier: Apache-2.0
// Host initialisations against a simulated BMC reached at its real addresses
// inside the suite's network namespace: Redfish on port 443, IPMI through the
// fake device, the platform stand-in for the TPM and the key cache.
#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "support/whole_bmc.h"
#include "platform/private_keyring.h"
#include "platform/simulated_host.h"
#include "private_network.h"
#include "support/log_capture.h"
#include "support/scoped_vendor_spec.h"
#include "zezodovo.h"

namespace vendors_test {
namespace {

using testing_support::FastClock;
using testing_support::LogCapture;
using testing_support::ScopedVendorSpec;
using testing_support::SimulatedHost;
using testing_support::WholeBmc;
using testing_support::WholeBmcOptions;

const std::string kUsbNicUrl = std::string("https://") + kUsbNicBmcAddress;

// IPMI requests as the BMC logs them.
constexpr char kDellStateGet[] = "30 d0 01 43 03 00 00 00";
constexpr char kDellStateOn[] = "30 d0 00 43 03 00 00 00 03 00 01";
constexpr char kDellStateOff[] = "30 d0 00 43 03 00 00 00 03 00 00";
constexpr char kFujitsuStateOn[] = "2e e0 80 28 00 02 00 2a 18 01 01";
constexpr char kAccountRequest[] = "2c 02 52 a5";
constexpr char kFingerprintRequest[] = "2c 01 52 01";

// Absent strings become "(null)" so they can be compared and printed as std::string, which cannot
// be built from a null pointer.
std::string text(const char *value) { return value != nullptr ? value : "(null)"; }

size_t countRequests(const WholeBmc &bmc, const std::string &prefix)
{
    size_t count = 0;
    for (const auto &line : bmc.ipmiRequests()) {
        // rfind from position 0 is a starts-with test, so a prefix counts every logged request
        // beginning with it. kDellStateGet differs from the two set requests in its third byte, so
        // it never counts them.
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

// The vendor's BMC with Redfish on port 443 of the address, IPMI as the script says.
std::unique_ptr<WholeBmc> startBmc(const std::string &vendor, const std::string &address, const std::string &ipmiScript,
                                   const std::string &user = "admin", const std::string &password = "Sim-Admin-1")
{
    // Redfish always listens on port 443 of the given address, with the given account as the BMC's
    // own login.
    auto bmc = std::make_unique<WholeBmc>(WholeBmcOptions{vendor, address, 443, user, password});
    json_t *script = json_loads(ipmiScript.c_str(), 0, nullptr);
    EXPECT_NE(script, nullptr) << ipmiScript;
    // The vendor is written into the script as its "vendor" member, replacing any the script
    // already has, before it is rendered compactly and handed to reset().
    json_object_set_new(script, "vendor", json_string(vendor.c_str()));
    char *rendered = json_dumps(script, JSON_COMPACT);
    bmc->reset(rendered);
    std::free(rendered);
    json_decref(script);
    return bmc;
}

// The host side of the record as Quarnlib_Init hands it to a vendor: allocated,
// vendorId set by the dispatch, nothing else.
class HostInitialisation : public testing_support::PrivateKeyringTest {
protected:
    void SetUp() override
    {
        // Skipping before the keyring fixture's SetUp leaves nothing set up for a test that cannot
        // run.
        if (!privateNetworkProblem().empty()) {
            GTEST_SKIP() << "needs the suite's own network namespace: " << privateNetworkProblem();
        }
        PrivateKeyringTest::SetUp();
    }

    // Starts the vendor's BMC behind the virtual USB NIC address, as the dispatch found it.
    WholeBmc &startBmcAtUsbNic(const std::string &vendor, const std::string &ipmiScript, uint32_t vendorId)
    {
        // Destroying the old BMC first matters because assigning straight away would build the new
        // one while the old one still holds port 443.
        bmc_.reset();  // one BMC at a time on the address's port 443
        bmc_ = startBmc(vendor, kUsbNicBmcAddress, ipmiScript);
        // Only vendorId is set on the record; every other field stays as the fixture left it.
        spec->vendorId = vendorId;
        return *bmc_;
    }

    // Every string of the record is absent: what a failed initialisation leaves.
    void expectEmptyRecord() const
    {
        for (const char *field : {spec->serverUrl, spec->oemPath, spec->userName, spec->password, spec->token,
                                  spec->sessionId}) {
            EXPECT_EQ(field, nullptr) << text(field);
        }
    }

    ScopedVendorSpec spec;
    LogCapture log;
    std::unique_ptr<WholeBmc> bmc_;
};

TEST_F(HostInitialisation, DellUsesTheBootstrapAccountAndLeavesBootstrappingOn)
{
    WholeBmc &bmc = startBmcAtUsbNic("dell", R"({"bmc_address": "169.254.0.1", "bootstrap_enabled": false})", 674);

    ASSERT_EQ(Quarnlib_Init_x86_Dell(), 0u) << log.joined();
    EXPECT_EQ(text(spec->serverUrl), kUsbNicUrl);
    EXPECT_EQ(text(spec->oemPath), "Oem/Dell/DPUConfig");
    EXPECT_EQ(text(spec->userName), "boot0001");
    // Only the password's length is fixed by this test, not its content.
    EXPECT_EQ(text(spec->password).size(), 16u);
    EXPECT_EQ(spec->token, nullptr);

    // Bootstrapping is switched on exactly once and never switched off again.
    EXPECT_EQ(countRequests(bmc, kDellStateOn), 1u);
    EXPECT_EQ(countRequests(bmc, kDellStateOff), 0u);
    // The account works for any later Redfish call.
    EXPECT_TRUE(Quarnlib_Validate_Redfish_Credentials());
}

TEST_F(HostInitialisation, DellAsksAgainWhileBootstrappingAnswersDisabled)
{
    const struct {
        const char *name;
        const char *replies;
        QuarnStatus status;
        size_t accountRequests;
    } cases[] = {
        {"disabled twice, then an account", R"([{"cc": "0x80"}, {"cc": "0x80"}, {"bmc": true}])", 0, 3},
        {"disabled every time", R"([{"cc": "0x80"}])", 32, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WholeBmc &bmc = startBmcAtUsbNic("dell",
                                  std::string(R"({"bmc_address": "169.254.0.1", "bootstrap_enabled": false,)"
                                              R"( "rules": [{"netfn": "0x2c", "cmd": "0x02", "replies": )") +
                                      c.replies + "}]}",
                                  674);
        // The clock lives for one case only and is destroyed at the end of each iteration.
        FastClock fast;
        log.clear();

        EXPECT_EQ(Quarnlib_Init_x86_Dell(), c.status) << log.joined();
        EXPECT_EQ(countRequests(bmc, kAccountRequest), c.accountRequests);
        // The state is read before every request and switched on only while it reads off.
        EXPECT_EQ(countRequests(bmc, kDellStateGet), c.accountRequests);
        EXPECT_EQ(countRequests(bmc, kDellStateOn), 1u);
        if (c.status == 0) {
            EXPECT_EQ(text(spec->userName), "boot0001");
        } else {
            EXPECT_TRUE(log.contains("failed to generate credentials for Dell")) << log.joined();
            expectEmptyRecord();
        }
        // Nulling the fields the case may have filled lets the next case start from the empty
        // record that expectEmptyRecord checks.
        bmc_.reset();
        ScopedVendorSpec::set(spec->serverUrl, nullptr);
        ScopedVendorSpec::set(spec->oemPath, nullptr);
        ScopedVendorSpec::set(spec->userName, nullptr);
        ScopedVendorSpec::set(spec->password, nullptr);
    }
}

TEST_F(HostInitialisation, DellSwitchesBootstrappingOffWhenRedfishRefusesTheAccount)
{
    WholeBmc &bmc = startBmcAtUsbNic("dell", R"({"bmc_address": "169.254.0.1"})", 674);
    // Logins as boot0001 are refused, so the account the Dell initialisation gets over IPMI fails
    // its Redfish check.
    bmc.refuseLogins("boot0001", 1000);

    EXPECT_EQ(Quarnlib_Init_x86_Dell(), 12u);
    EXPECT_TRUE(log.contains("Failed to validate IPMI Bootstrap account credentials. \n")) << log.joined();
    expectEmptyRecord();
    EXPECT_EQ(countRequests(bmc, kDellStateOff), 1u);
    // Starting at 1 means the check below fails if the getter does not write 0 into state.
    uint8_t state = 1;
    ASSERT_EQ(Quarnlib_IpmiDellBootstrapCredStateGet(&state), 0u);
    EXPECT_EQ(state, 0);
}

TEST_F(HostInitialisation, HpeUsesTheTpmRecordAtItsFixedAddressWithoutIpmi)
{
    // A user name filling its 32-byte field has no NUL before the password.
    const std::string user = "hpe-service-user-of-32-character";
    const std::string password = "Hpe-Pass-39";
    ASSERT_EQ(user.size(), 32u);
    std::string record = user + password;
    // The record is 32 user bytes plus 11 password bytes, 43 in all, then padded with 28 zero
    // bytes to 71. It is written as two hex digits per byte, 142 characters.
    record.resize(71, '\0');
    std::string hex;
    for (unsigned char c : record) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    const struct {
        const char *name;
        std::optional<std::string> tpm;  // the description's "tpm" member; none: no TPM
        std::string bmcPassword;
        QuarnStatus status;
        const char *line;
    } cases[] = {
        {"accepted", R"({"nvIndexes": {"0x85F57864": ")" + hex + R"("}})", password, 0, nullptr},
        {"refused", R"({"nvIndexes": {"0x85F57864": ")" + hex + R"("}})", "another-password", 12,
         "HPE: Failed to validate BMC credentials. \n"},
        {"no TPM", std::nullopt, password, 46, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a tpm value the host description is just "{}".
        const SimulatedHost host = SimulatedHost::fromJson(c.tpm ? R"({"tpm": )" + *c.tpm + "}" : "{}");
        // This BMC sits at the HPE address, outside bmc_, with the TPM record's user and the
        // case's password as its own login. The "refused" case is built from a mismatch between
        // the two. The local pointer is destroyed at the end of each iteration, which frees port
        // 443 for the next case.
        const auto bmc = startBmc("hpe", kHpeBmcAddress, "{}", user, c.bmcPassword);
        spec->vendorId = 47196;
        log.clear();

        EXPECT_EQ(Quarnlib_Init_x86_HPE(), c.status) << log.joined();
        // Over IPMI only the certificate fingerprint is asked for, to pin the BMC.
        for (const std::string &request : bmc->ipmiRequests()) {
            EXPECT_EQ(request, kFingerprintRequest);
        }
        if (c.status == 0) {
            EXPECT_EQ(text(spec->serverUrl), "https://16.1.15.1");
            EXPECT_EQ(text(spec->oemPath), "Oem/Hpe");
            EXPECT_EQ(text(spec->userName), user);
            EXPECT_EQ(text(spec->password), password);
        } else {
            expectEmptyRecord();
        }
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line)) << log.joined();
        }
        // The password must stay out of the log in every case, including the refused one.
        EXPECT_FALSE(log.contains(password)) << log.joined();
    }
}

TEST_F(HostInitialisation, LenovoAndFujitsuSetUpTheServiceAccount)
{
    const struct {
        const char *vendor;
        uint32_t vendorId;
        QuarnStatus (*initialise)();
        const char *oemPath;
        bool bootstrapOn;
        size_t fujitsuSwitches;  // Fujitsu switches bootstrapping on only while it is off
    } cases[] = {
        {"lenovo", 19046, Quarnlib_Init_x86_Lenovo, "Oem/Lenovo", true, 0},
        {"fujitsu", 10368, Quarnlib_Init_x86_Fujitsu, "Oem/ts_fujitsu", false, 1},
        {"fujitsu", 10368, Quarnlib_Init_x86_Fujitsu, "Oem/ts_fujitsu", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + (c.bootstrapOn ? ", bootstrapping on" : ", bootstrapping off"));
        // This reruns only the keyring fixture's setup for each case; the namespace check in this
        // fixture's SetUp is not repeated.
        PrivateKeyringTest::SetUp();
        WholeBmc &bmc = startBmcAtUsbNic(c.vendor,
                                  std::string(R"({"bmc_address": "169.254.0.1", "bootstrap_enabled": )") +
                                      (c.bootstrapOn ? "true" : "false") + "}",
                                  c.vendorId);
        log.clear();

        ASSERT_EQ(c.initialise(), 0u) << log.joined();
        EXPECT_EQ(text(spec->serverUrl), kUsbNicUrl);
        EXPECT_EQ(text(spec->oemPath), c.oemPath);
        EXPECT_EQ(text(spec->userName), "tvx-nimbrel-rf");
        // Lenovo never sends kFujitsuStateOn. Fujitsu sends it once when bootstrapping starts off
        // and not at all when it is already on.
        EXPECT_EQ(countRequests(bmc, kFujitsuStateOn), c.fujitsuSwitches);
        EXPECT_TRUE(Quarnlib_Validate_Redfish_Credentials());
        bmc_.reset();
        // The loop takes the fields' addresses so set can null each pointer in the record itself.
        for (char **field : {&spec->serverUrl, &spec->oemPath, &spec->userName, &spec->password}) {
            ScopedVendorSpec::set(*field, nullptr);
        }
    }
}

TEST_F(HostInitialisation, FailuresLeaveNoFieldBehind)
{
    const struct {
        const char *name;
        const char *vendor;
        uint32_t vendorId;
        QuarnStatus (*initialise)();
        const char *ipmiScript;
        QuarnStatus status;
        const char *line;
    } cases[] = {
        {"Dell, NIC off", "dell", 674, Quarnlib_Init_x86_Dell, R"({"vusb_enabled": false})", 10,
         "failed to get BMC URL for Dell"},
        {"Lenovo, NIC off", "lenovo", 19046, Quarnlib_Init_x86_Lenovo, R"({"vusb_enabled": false})", 10,
         "Failed to get IP Address URL. Error: BMC NIC is disabled, consult OEM server document and enable \n"},
        {"Lenovo, no bootstrap account", "lenovo", 19046, Quarnlib_Init_x86_Lenovo,
         R"({"bmc_address": "169.254.0.1", "bootstrap_enabled": false})", 12,
         "Failed to setup Tanvex account on BMC: Credential bootstrapping via IPMI command is disabled \n"},
        {"Fujitsu, switch refused", "fujitsu", 10368, Quarnlib_Init_x86_Fujitsu,
         R"({"bmc_address": "169.254.0.1", "bootstrap_enabled": false,)"
         R"( "rules": [{"netfn": "0x2e", "cmd": "0xe0", "prefix": "80 28 00 02 00 2a 18", "replies": [{"cc": "0xd5"}]}]})",
         31, "Failed to Set Boot strap credential state.Error:Completion error code in IPMI response \n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The returned reference is not needed here; the BMC is kept in bmc_ until the end of the
        // case.
        startBmcAtUsbNic(c.vendor, c.ipmiScript, c.vendorId);
        log.clear();

        EXPECT_EQ(c.initialise(), c.status) << log.joined();
        EXPECT_TRUE(log.contains(c.line)) << log.joined();
        expectEmptyRecord();
        bmc_.reset();
    }
}

}  // namespace
}  // namespace vendors_test
