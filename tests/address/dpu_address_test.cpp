// SPDX-License-Identifier: Apache-2.0
// The DPU side: the server vendor's name picks where the BMC's address comes from.
#include <gtest/gtest.h>
#include <keyutils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cred/key_cache.h"
#include "platform/simulated_host.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace {

using testing_support::FastClock;
using testing_support::LogCapture;
using testing_support::SimulatedHost;

// The key cache ID from which the HPE address is read; the cases below expect a value of exactly
// 135 bytes.
constexpr char kHpeKey[] = "didov-bmc-link-local-ipv6";

// A DPU whose BMC-capable uplink carries one DHCP-assigned address.
constexpr char kDellDpuHost[] = R"({
  "pNics": [{"name": "vmnic0", "CAP_BMC_NIC": 0}, {"name": "vusb0", "CAP_BMC_NIC": 1}],
  "tcpipStacks": {"defaultTcpipStack": [
    {"name": "vmk0", "uplinks": ["vmnic0"], "ipv6": [{"name": "fd00:aaaa::7", "origin": 256}]},
    {"name": "vmk1", "uplinks": ["vusb0"],
     "ipv6": [{"name": "fe80::2", "origin": 64}, {"name": "fd00:1234:5678:9abc::2", "origin": 256}]}]}
})";

class DpuAddressTest : public testing::Test {
protected:
    // The HPE cases use the kernel key cache, so every test here is skipped when a session keyring
    // cannot be joined.
    void SetUp() override
    {
        if (keyctl_join_session_keyring(nullptr) < 0) {
            GTEST_SKIP() << "kernel keyring unavailable: " << std::strerror(errno);
        }
    }

    // The URL, or the status when there is none.
    std::string urlFor(const char *vendorName, QuarnStatus expected = 0)
    {
        // Zeroed, so the result reads "" when the call writes nothing on failure.
        char url[256] = {};
        EXPECT_EQ(Quarnlib_DpuGetBmcServerUrl(url, vendorName), expected) << (vendorName ? vendorName : "(null)");
        return url;
    }

    size_t linesContaining(const std::string &fragment) const
    {
        const auto lines = log.lines();
        // count_if returns a signed count; the cast lets it compare with the unsigned literals in
        // the checks.
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
            return line.find(fragment) != std::string::npos;
        }));
    }

    LogCapture log;
};

TEST_F(DpuAddressTest, FixedAddressesNeedNoLookupAndNoWait)
{
    const struct {
        const char *vendorName;
        const char *url;
    } cases[] = {
        {"Lenovo", "https://192.168.11.9"},
        {"Lenovo Group Ltd.", "https://192.168.11.9"},
        {"ts_fujitsu", "https://169.254.1.9"},
        // Names match case-sensitively by their leading characters; anything else is Fujitsu's.
        {"dell", "https://169.254.1.9"},
        {"Fujitsu", "https://169.254.1.9"},
        {"", "https://169.254.1.9"},
        {nullptr, "https://169.254.1.9"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(urlFor(c.vendorName), c.url) << (c.vendorName ? c.vendorName : "(null)");
    }
    // Fixed addresses produce no log lines at all; the joined log is printed if any appear.
    EXPECT_TRUE(log.lines().empty()) << log.joined();
}

TEST_F(DpuAddressTest, DellTakesHostOneOfItsOwnNetworkTowardsTheBmc)
{
    // vmk1 is the stack on vusb0, the uplink flagged CAP_BMC_NIC 1. Its origin-256 address
    // fd00:1234:5678:9abc::2 is chosen over the fe80 link-local one and vmk0's address, and the
    // URL names ::1 of that /64.
    SimulatedHost host = SimulatedHost::fromJson(kDellDpuHost);
    EXPECT_EQ(urlFor("Dell"), "https://[fd00:1234:5678:9abc::1]");
    EXPECT_EQ(urlFor("Dell Inc."), "https://[fd00:1234:5678:9abc::1]");

    // Sized to 135 bytes, the same length the HPE key value must have.
    char address[135] = {};
    ASSERT_EQ(Quarnlib_DpuGetBmcIPv6AddrDell(address), 0u);
    EXPECT_STREQ(address, "fd00:1234:5678:9abc::2");
}

TEST_F(DpuAddressTest, DellRetriesEveryFiveSecondsAndGivesUpAfterSixtyTries)
{
    // Shrinks each five-second pause to 5 ms, so sixty tries take about 0.3 s.
    FastClock fast(0.001);  // nothing here waits on I/O
    SimulatedHost host = SimulatedHost::empty();

    // An empty host has no BMC NIC. Each of the 60 tries logs both lines, with the retry count
    // running from 0 to 59, and the result is 1 with an empty URL.
    EXPECT_EQ(urlFor("Dell", 1), "");

    EXPECT_EQ(linesContaining("Failed to get BMC NIC name: Not found"), 60u);
    EXPECT_EQ(linesContaining("Failed to get IPv6 for Dell: Not found. retry count: "), 60u);
    EXPECT_TRUE(log.contains("Failed to get IPv6 for Dell: Not found. retry count: 59\n"));
    EXPECT_TRUE(log.contains("failed to get server IPv4/IPv6 after 60 tries"));
}

TEST_F(DpuAddressTest, HpeReadsItsAddressFromTheKeyCache)
{
    // A 135-byte value holding the address followed by NULs to the end.
    std::string value(135, '\0');
    value.replace(0, 7, "fe80::9");
    ASSERT_EQ(quarn::keycache::add(kHpeKey, value.data(), static_cast<uint32_t>(value.size())), TVK_OK);

    EXPECT_EQ(urlFor("HPE"), "https://[fe80::9]");
}

TEST_F(DpuAddressTest, HpeKeyValuesThatCannotServeAreRetriedThenRefused)
{
    const struct {
        const char *name;
        std::string value;  // empty: no key at all
        const char *message;
    } cases[] = {
        {"missing", "", "Failed to get HPE iLO IPV6 from tvkernel keycache using key ID didov-bmc-link-local-ipv6: "},
        {"short", std::string("fe80::9") + std::string(127, '\0'), "key length: 134 is not equal to expected ipv6 len 135"},
        {"unterminated", std::string(135, 'f'), "is not terminated within 135 bytes"},
    };
    FastClock fast(0.001);  // nothing here waits on I/O
    for (const auto &c : cases) {
        // Clearing the log and removing the key each round keeps counts and key state from
        // carrying over between cases.
        log.clear();
        quarn::keycache::remove(kHpeKey);
        if (!c.value.empty()) {
            ASSERT_EQ(quarn::keycache::add(kHpeKey, c.value.data(), static_cast<uint32_t>(c.value.size())), TVK_OK);
        }

        EXPECT_EQ(urlFor("HPE", 1), "") << c.name;

        // Each unusable value is retried 60 times, logging its reason once per try.
        EXPECT_EQ(linesContaining(c.message), 60u) << c.name;
        EXPECT_EQ(linesContaining("Failed to get IPv6 for HPE: Failed. retry count: "), 60u) << c.name;
    }
}

}  // namespace
