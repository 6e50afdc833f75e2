// SPDX-License-Identifier: Apache-2.0
// Credential bootstrapping: the vendors' state commands against a BMC that
// keeps the state, and the Redfish host interface's account and fingerprint.
#include <algorithm>
#include <cstring>
#include <string>

#include "fake_bmc.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace ipmi_test {
namespace {

// 32 bytes counting up from 00 in hex, so the fingerprint test can check that byte i equals i.
constexpr const char *kFingerprintHex =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

class Bootstrapping : public IpmiTest {};

TEST_F(Bootstrapping, StateFollowsTheSwitchOnEachVendor)
{
    // For both vendors listed here the state starts enabled, can be switched off and back on, and
    // while it is off the account and fingerprint requests each return 32.
    for (const char *vendor : {"dell", "fujitsu"}) {
        SCOPED_TRACE(vendor);
        use(std::string(R"({"vendor": ")") + vendor + R"(", "bootstrap_enabled": true})");
        // Sentinel 7, so the first get has to write the state for the check to pass.
        uint8_t state = 7;
        ASSERT_EQ(Quarnlib_IpmiBootstrapCredStateGet(&state), 0u);
        EXPECT_EQ(state, 1);
        ASSERT_EQ(Quarnlib_IpmiBootstrapCredStateSet(0), 0u);
        ASSERT_EQ(Quarnlib_IpmiBootstrapCredStateGet(&state), 0u);
        EXPECT_EQ(state, 0);

        char user[17] = {};
        char password[17] = {};
        EXPECT_EQ(Quarnlib_IpmiBootstrapAccountCredGet(user, password), 32u);
        uint8_t fingerprint[32] = {};
        EXPECT_EQ(Quarnlib_IpmiCertFpGet(fingerprint), 32u);

        ASSERT_EQ(Quarnlib_IpmiBootstrapCredStateSet(1), 0u);
        ASSERT_EQ(Quarnlib_IpmiBootstrapCredStateGet(&state), 0u);
        EXPECT_EQ(state, 1);
    }
}

TEST_F(Bootstrapping, EachAccountRequestYieldsANewAccountAndKeepsBootstrappingOn)
{
    use(R"({"vendor": "dell"})");
    char firstUser[17] = {};
    char firstPassword[17] = {};
    // Two requests in a row both succeed; the fake BMC counts user names up and gives each request
    // a different 16-character password.
    ASSERT_EQ(Quarnlib_IpmiBootstrapAccountCredGet(firstUser, firstPassword), 0u);
    char secondUser[17] = {};
    char secondPassword[17] = {};
    ASSERT_EQ(Quarnlib_IpmiBootstrapAccountCredGet(secondUser, secondPassword), 0u);
    EXPECT_STREQ(firstUser, "boot0001");
    EXPECT_STREQ(secondUser, "boot0002");
    EXPECT_EQ(std::strlen(firstPassword), 16u);
    EXPECT_STRNE(firstPassword, secondPassword);

    uint8_t state = 0;
    // Bootstrapping is still enabled after both account requests.
    ASSERT_EQ(Quarnlib_IpmiDellBootstrapCredStateGet(&state), 0u);
    EXPECT_EQ(state, 1) << "the 0xA5 control byte keeps bootstrapping enabled";
}

TEST_F(Bootstrapping, SixteenCharacterUserNameFillsTheFieldWithoutTerminator)
{
    // The caller's arrays are zeroed, so the 17th byte ends the 16-character name whether or not
    // the library writes a terminator.
    use(R"({"vendor": "lenovo", "bootstrap_user_names": ["sixteen-chars-16"]})");
    char user[17] = {};
    char password[17] = {};
    ASSERT_EQ(Quarnlib_IpmiBootstrapAccountCredGet(user, password), 0u);
    EXPECT_STREQ(user, "sixteen-chars-16");
    EXPECT_EQ(std::strlen(password), 16u);
}

TEST_F(Bootstrapping, DisabledAccountRequestLogsOneLineOfItsOwn)
{
    use(R"({"vendor": "dell", "bootstrap_enabled": false})");
    testing_support::LogCapture log;
    char user[17] = {};
    char password[17] = {};
    // Disabled bootstrapping returns 32 and logs exactly these three lines in this order; the user
    // buffer stays empty.
    EXPECT_EQ(Quarnlib_IpmiBootstrapAccountCredGet(user, password), 32u);
    EXPECT_EQ(logMessages(log), (std::vector<std::string>{"IPMI Response: netfn:2d cmd:2 dlen:2 status:80 \n",
                                                       "Parameter not supported \n",
                                                       "Credential bootstrapping via IPMI commands is disabled \n"}));
    EXPECT_EQ(user[0], 0);

    // Another completion code is the exchange's status, with only the exchange's line.
    use(R"({"vendor": "dell", "rules": [{"netfn": 44, "cmd": 2, "replies": [{"cc": "0xc1"}]}]})");
    log.clear();
    // This completion code gives 31, the same status that a failed vendor query returns elsewhere.
    EXPECT_EQ(Quarnlib_IpmiBootstrapAccountCredGet(user, password), 31u);
    EXPECT_EQ(logMessages(log), std::vector<std::string>{"IPMI Response: netfn:2d cmd:2 dlen:1 status:c1 \n"});
}

TEST_F(Bootstrapping, FingerprintIsTheBmcsSha256)
{
    use(std::string(R"({"vendor": "hpe", "fingerprint": ")") + kFingerprintHex + R"("})");
    uint8_t fingerprint[32] = {};
    ASSERT_EQ(Quarnlib_IpmiCertFpGet(fingerprint), 0u);
    // byte i must equal i for all 32 positions.
    for (uint8_t i = 0; i < 32; ++i) {
        EXPECT_EQ(fingerprint[i], i);
    }
}

TEST_F(Bootstrapping, FingerprintFailuresHaveTheirOwnStatuses)
{
    // Each scripted reply to the fingerprint command maps to its own status from 34 down to 31,
    // and none of them may write the caller's buffer.
    const struct {
        const char *reply;
        QuarnStatus status;
        const char *line;
    } cases[] = {
        {R"({"data": "00 52 02 )" "01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01"
         " 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01" R"("})",
         34, nullptr},
        {R"({"data": "21 52"})", 33, "Certificate number is invalid"},
        {R"({"data": "80 52"})", 32, "Credential bootstrapping via IPMI commands is disabled \n"},
        {R"({"data": "d5 52"})", 31, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        use(std::string(R"({"vendor": "dell", "rules": [{"netfn": 44, "cmd": 1, "replies": [)") + c.reply + "]}]}");
        testing_support::LogCapture log;
        uint8_t fingerprint[32];
        // 0xAB fill, so any written byte shows up.
        std::memset(fingerprint, 0xAB, sizeof fingerprint);
        EXPECT_EQ(Quarnlib_IpmiCertFpGet(fingerprint), c.status);
        EXPECT_TRUE(std::all_of(std::begin(fingerprint), std::end(fingerprint), [](uint8_t b) { return b == 0xAB; }))
            << "the caller's buffer is left as it was";
        const auto lines = logMessages(log);
        if (c.line != nullptr) {
            // Only the last log line is checked, and only in the cases that name one.
            EXPECT_EQ(lines.back(), c.line);
        }
    }
}

}  // namespace
}  // namespace ipmi_test
