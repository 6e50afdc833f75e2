// SPDX-License-Identifier: Apache-2.0
// quarnctl's ipmi group through the fake device.
#include <string>

#include "fake_bmc.h"

namespace ipmi_test {
namespace {

ProgramResult quarnctl(std::vector<std::string> words)
{
    // The program path becomes argv[0]; runUnderFake returns its exit status, stdout and stderr.
    words.insert(words.begin(), QUARNCTL_PROGRAM);
    return runUnderFake(words);
}

class QuarnctlIpmi : public IpmiTest {};

TEST_F(QuarnctlIpmi, PrintsWhatTheBmcReports)
{
    // The fingerprint is 64 hex digits, 32 bytes: plain output prints it uppercase and
    // colon-separated after "SHA-256", JSON keeps the lowercase hex.
    use(R"({"vendor": "fujitsu", "bmc_address": "127.0.0.9",
            "fingerprint": "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"})");
    // All cases run in order against one BMC, so "state off" makes the bare "state" read back
    // disabled before "on" enables it; reordering them changes the expected text.
    const struct {
        std::vector<std::string> words;
        std::string expected;
    } cases[] = {
        {{"ipmi", "vendor"}, "10368 (Fujitsu)\n"},
        {{"ipmi", "vendor", "--json"}, "{\n  \"vendorId\": 10368,\n  \"vendor\": \"Fujitsu\"\n}\n"},
        {{"ipmi", "vusb"},
         "enabled:        yes\nBMC address:    127.0.0.9\nIPv4:           yes\nDHCP:           yes\n"
         "client address: \nsubnet mask:    \n"},
        {{"ipmi", "bootstrap", "state", "off"}, "credential bootstrapping disabled\n"},
        {{"ipmi", "bootstrap", "state"}, "credential bootstrapping disabled\n"},
        {{"ipmi", "bootstrap", "state", "on"}, "credential bootstrapping enabled\n"},
        {{"ipmi", "cert-fingerprint"},
         "SHA-256 00:01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:"
         "10:11:12:13:14:15:16:17:18:19:1A:1B:1C:1D:1E:1F\n"},
        {{"ipmi", "cert-fingerprint", "--json"},
         "{\n  \"sha256\": \"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\"\n}\n"},
    };
    for (const auto &c : cases) {
        // The last word tells cases apart in failure output.
        SCOPED_TRACE(c.words.back());
        const auto result = quarnctl(c.words);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.expected);
    }
}

TEST_F(QuarnctlIpmi, ShowsTheBootstrapPasswordOnlyWhenAskedByName)
{
    // With two user names, the plain account view shows the first, while --show-password shows the
    // second.
    use(R"({"vendor": "dell", "bootstrap_user_names": ["first", "second"]})");
    auto result = quarnctl({"ipmi", "bootstrap", "account"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "user: first\n");
    // Nothing, password included, goes to stderr.
    EXPECT_EQ(result.err, "");

    result = quarnctl({"ipmi", "bootstrap", "account", "--show-password"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.rfind("user: second\npassword: ", 0), 0u) << result.out;
    // Only the length is checked: the prefix, 16 password characters and a newline.
    EXPECT_EQ(result.out.size(), std::string("user: second\npassword: \n").size() + 16);
}

TEST_F(QuarnctlIpmi, ReportsTheLibraryStatusOnFailure)
{
    // The configured open error makes the device fail to open: quarnctl exits 1, prints nothing on
    // stdout and the library's status text on stderr.
    use(R"({"vendor": "dell", "open_errors": [2]})");
    const auto result = quarnctl({"ipmi", "vendor"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quarnctl: Failed to open IPMI char device\n");
}

}  // namespace
}  // namespace ipmi_test
