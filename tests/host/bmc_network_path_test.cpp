// SPDX-License-Identifier: Apache-2.0
// The BMC network path, searched in simulated hosts' KIX trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/simulated_host.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace {

using testing_support::LogCapture;
using testing_support::SimulatedHost;

// Builds the fixture path from the source tree's fixtures directory; each test holds the returned
// host in a local for its whole body while the library calls run.
SimulatedHost host(const char *name)
{
    return SimulatedHost::fromFile(std::string(ZEZODOVO_SOURCE_DIR) + "/tests/host/fixtures/" + name + ".json");
}

// A caller buffer with a guard behind it: the guard shows any overrun, the
// fill shows whether the buffer was written at all.
template <size_t N>
struct Buffer {
    // N usable bytes plus eight guard bytes. Every byte starts as '#', so a '#' still at byte 0
    // means nothing was written, and a changed byte at N or later means an overrun.
    char bytes[N + 8];
    Buffer() { std::memset(bytes, '#', sizeof bytes); }
    char *data() { return bytes; }
    // Stops at the first NUL but never reads past N, so a fill of all N bytes without a terminator
    // still yields N characters.
    std::string text() const { return std::string(bytes, strnlen(bytes, N)); }
    bool untouched() const { return bytes[0] == '#'; }
    // Only offsets N to N+7 are checked; a write of exactly N bytes, terminator included, leaves
    // the guard intact.
    bool guardIntact() const { return std::string(bytes + N, 8) == std::string(8, '#'); }
};

using Name = Buffer<64>;

// 70 characters: "vmk" plus 67 'L's. It is longer than a Name's 64 bytes, so answers built from it
// show how much a call keeps.
const std::string kLongVnic = "vmk" + std::string(67, 'L');

}  // namespace

// The expected name is the first NIC with the BMC capability in the fixture's enumeration order.
TEST(BmcNic, FirstCapableNicInEnumerationOrderWins)
{
    const auto fixture = host("bmc_path");
    Name nic;
    ASSERT_EQ(Quarnlib_GetBmcNicName(nic.data()), 0u);
    EXPECT_EQ(nic.text(), "vusb0");
}

TEST(BmcUplinkSearches, MatchUplinksExactlyAndTakeTheFirstMatch)
{
    const auto fixture = host("bmc_path");
    // A 64-byte Name holds 63 characters plus a terminator, so the long name must come back as its
    // first 63 characters.
    const std::string longVnicCut = kLongVnic.substr(0, 63);
    // Each case pairs one of the two uplink searches with an uplink and the name expected back.
    // The upper- and mixed-case uplinks find entries different from the lower-case one, so
    // matching is case-sensitive.
    const struct {
        QuarnStatus (*search)(const char *, char *);
        const char *uplink;
        const char *expected;
    } cases[] = {
        // Skips a switch without uplinks, a null entry and a case-different uplink.
        {Quarnlib_GetBmcVSwitchName, "vusb0", "vSwitchBMC"},
        {Quarnlib_GetBmcVSwitchName, "VUSB0", "vSwitchUpperCase"},
        {Quarnlib_GetBmcVSwitchName, "vmnic0", "vSwitch0"},
        {Quarnlib_GetBmcTvkNicName, "vusb0", "vmk1"},
        {Quarnlib_GetBmcTvkNicName, "Vusb0", "vmkMixedCase"},
        {Quarnlib_GetBmcTvkNicName, "vmnicLong", longVnicCut.c_str()},
    };
    // Every case gets a fresh buffer, so each guard check covers a single search.
    for (const auto &c : cases) {
        Name out;
        ASSERT_EQ(c.search(c.uplink, out.data()), 0u) << c.uplink;
        EXPECT_EQ(out.text(), c.expected) << c.uplink;
        EXPECT_TRUE(out.guardIntact()) << c.uplink;
    }
}

TEST(BmcUplinkSearches, NoMatchIsNotFoundAndLeavesTheBufferAlone)
{
    const auto fixture = host("bmc_path");
    LogCapture log;
    Name out;
    // Status 2 is not found. Both searches share one buffer and neither may write to it; each logs
    // its own line naming the uplink.
    EXPECT_EQ(Quarnlib_GetBmcVSwitchName("vusb9", out.data()), 2u);
    EXPECT_EQ(Quarnlib_GetBmcTvkNicName("vusb9", out.data()), 2u);
    EXPECT_TRUE(out.untouched());
    EXPECT_TRUE(log.contains("BMC vSwitch with uplink vusb9 not found")) << log.joined();
    EXPECT_TRUE(log.contains("BMC tvkNic with uplink vusb9 not found")) << log.joined();
}

TEST(BmcUplinkSearches, EmptyTreeFindsNothing)
{
    // With an empty host every lookup, the IPv4 read included, returns 2, and neither the name
    // buffer nor the IPv4 sentinel is written.
    const auto fixture = SimulatedHost::empty();
    LogCapture log;
    Name out;
    EXPECT_EQ(Quarnlib_GetBmcNicName(out.data()), 2u);
    EXPECT_EQ(Quarnlib_GetBmcVSwitchName("vusb0", out.data()), 2u);
    EXPECT_EQ(Quarnlib_GetBmcTvkNicName("vusb0", out.data()), 2u);
    // Sentinel value: any write by a failing call would change it.
    uint32_t ipv4 = 0xA5A5A5A5;
    EXPECT_EQ(Quarnlib_GetBMCTvknicIpv4(&ipv4), 2u);
    EXPECT_EQ(ipv4, 0xA5A5A5A5u);
    EXPECT_TRUE(out.untouched());
    // The log is matched in pieces: the library and function prefix, the not-found reason, and a
    // separate line about the failed NIC name lookup.
    EXPECT_TRUE(log.contains("zezodovo:Quarnlib_GetBmcNicName:")) << log.joined();
    EXPECT_TRUE(log.contains(": tvnic with CAP_BMC_NIC enabled not found")) << log.joined();
    EXPECT_TRUE(log.contains("Failed to get BMC NIC name: Not found")) << log.joined();
}

TEST(BmcUplinkSearches, FailureMidSearchEndsIt)
{
    // In this fixture one lookup fails partway through each search. The failure ends the search
    // with status 1 instead of skipping to the next entry, and the output stays untouched.
    const auto fixture = host("failures");
    const struct {
        QuarnStatus (*run)(char *);
        const char *message;
    } cases[] = {
        {Quarnlib_GetBmcNicName, "Failed to check CAP_BMC_NIC for pNic 1: Failure"},
        {[](char *out) { return Quarnlib_GetBmcVSwitchName("vusb0", out); },
         "Failed to get list of uplinks of vswitch vSwitch0: Failure"},
        {[](char *out) { return Quarnlib_GetBmcTvkNicName("vusb0", out); },
         "Failed to get list of uplinks of tvk NIC vmk0: Failure"},
        {[](char *out) { return Quarnlib_GetIPv6AddrFromTvknic("vmk1", out); },
         "Failed to get summary of ipv6 addr fe80::1: Failure"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        // 135 bytes is large enough for every call in the table, the IPv6 address included.
        Buffer<135> out;
        EXPECT_EQ(c.run(out.data()), 1u) << c.message;
        EXPECT_TRUE(out.untouched()) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << log.joined();
    }
}

TEST(BmcUplinkSearches, FailedEnumerationIsReported)
{
    // Each enumeration root holds only a status object instead of entries, so the list read itself
    // fails and every search returns 1.
    const auto fixture = SimulatedHost::fromJson(
        R"({"pNics": {"status": 195887105}, "portsets": {"status": 195887105},
            "tcpipStacks": {"defaultTcpipStack": {"status": 195887105}}})");
    LogCapture log;
    Name out;
    EXPECT_EQ(Quarnlib_GetBmcNicName(out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetBmcVSwitchName("vusb0", out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetBmcTvkNicName("vusb0", out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetIPv6AddrFromTvknic("vmk1", out.data()), 1u);
    EXPECT_TRUE(log.contains("Failed to get list of pNics: Failure")) << log.joined();
    EXPECT_TRUE(log.contains("Failed to get list of vSwitches: Failure")) << log.joined();
    EXPECT_TRUE(log.contains("Failed to get list of tvk NICs: Failure")) << log.joined();
    // The IPv6 lookup also returns 1, but its log line gives Not found for vmk1's address list.
    EXPECT_TRUE(log.contains("Failed to get list of ipv6 addr for vmk1: Not found")) << log.joined();
}

TEST(PortGroup, ReadsThePortGroupOfTheNicsTvknic)
{
    const auto fixture = host("bmc_path");
    Name out;
    // The port group is read from the tvkNic whose uplink is the given NIC.
    ASSERT_EQ(Quarnlib_GetBmcPGName("vusb0", out.data()), 0u);
    EXPECT_EQ(out.text(), "BMC Network");

    Name longName;
    // The answer is 63 'P's with the guard intact, so the copy fits 63 characters and a terminator
    // into the 64-byte buffer.
    ASSERT_EQ(Quarnlib_GetBmcPGName("vmnic7", longName.data()), 0u);
    EXPECT_EQ(longName.text(), std::string(63, 'P'));
    EXPECT_TRUE(longName.guardIntact());
}

TEST(PortGroup, NicWithoutTvknicHintsAtTheBmcCapability)
{
    const auto fixture = host("bmc_path");
    LogCapture log;
    Name out;
    // A NIC without a tvkNic returns 2, and the log suggests checking that NIC's BMC capability.
    EXPECT_EQ(Quarnlib_GetBmcPGName("vmnic9", out.data()), 2u);
    EXPECT_TRUE(out.untouched());
    EXPECT_TRUE(log.contains("Failed to get BMC tvkNic using NIC name vmnic9: status Not found. Check if vmnic9 has "
                             "BMC capability enabled"))
        << log.joined();
}

TEST(PortGroup, FailedReadIsReported)
{
    // The tvkNic is found, but its portgroup node holds only a status, so the read fails and the
    // call returns 1.
    const auto fixture = SimulatedHost::fromJson(
        R"({"tcpipStacks": {"defaultTcpipStack": [{"name": "vmk1", "uplinks": ["vusb0"],
                                                   "portgroup": {"status": 195887105}}]}})");
    LogCapture log;
    Name out;
    EXPECT_EQ(Quarnlib_GetBmcPGName("vusb0", out.data()), 1u);
    EXPECT_TRUE(out.untouched());
    EXPECT_TRUE(log.contains("Failed to get portgroup name of tvkNic vmk1: status Failure")) << log.joined();
}

TEST(Ipv6Address, FirstDhcpAddressWins)
{
    const auto fixture = host("bmc_path");
    Buffer<135> out;
    ASSERT_EQ(Quarnlib_GetIPv6AddrFromTvknic("vmk1", out.data()), 0u);
    EXPECT_EQ(out.text(), "fe80::beef");

    Buffer<135> longAddress;
    ASSERT_EQ(Quarnlib_GetIPv6AddrFromTvknic(kLongVnic.c_str(), longAddress.data()), 0u);
    // "fe80::" plus 140 'a's is 146 characters; the expected text is its first 134, leaving byte
    // 134 of the 135-byte buffer for the terminator.
    EXPECT_EQ(longAddress.text(), ("fe80::" + std::string(140, 'a')).substr(0, 134));
    EXPECT_TRUE(longAddress.guardIntact());
}

TEST(Ipv6Address, NoDhcpAddressIsNotFound)
{
    const auto fixture = host("bmc_path");
    LogCapture log;
    Buffer<135> out;
    // A tvkNic with only static addresses and one with none both return 2; only the first one's
    // log line is checked.
    EXPECT_EQ(Quarnlib_GetIPv6AddrFromTvknic("vmkStatic", out.data()), 2u);
    EXPECT_EQ(Quarnlib_GetIPv6AddrFromTvknic("vmk0", out.data()), 2u);
    EXPECT_TRUE(out.untouched());
    EXPECT_TRUE(log.contains("Failed to find DHCP ipv6 addr for vmkStatic")) << log.joined();
}

TEST(Ipv4Address, ComesUnchangedFromTheBmcTvknic)
{
    const auto fixture = host("bmc_path");
    uint32_t ipv4 = 0;
    ASSERT_EQ(Quarnlib_GetBMCTvknicIpv4(&ipv4), 0u);
    // The four bytes are compared in memory order, so the value must be stored exactly as the tree
    // holds it, with no byte reordering.
    const unsigned char expected[4] = {169, 254, 0, 2};
    EXPECT_EQ(std::memcmp(&ipv4, expected, 4), 0);
}

TEST(Ipv4Address, FailedReadIsReported)
{
    // A capable NIC and its tvkNic are present, but the tvkNic's ipv4 node holds only a status, so
    // only the final read fails.
    const auto fixture = SimulatedHost::fromJson(
        R"({"pNics": [{"name": "vusb0", "CAP_BMC_NIC": 1}],
            "tcpipStacks": {"defaultTcpipStack": [{"name": "vmk1", "uplinks": ["vusb0"],
                                                   "ipv4": {"status": 195887105}}]}})");
    LogCapture log;
    // Sentinel: on failure the output keeps 7.
    uint32_t ipv4 = 7;
    EXPECT_EQ(Quarnlib_GetBMCTvknicIpv4(&ipv4), 1u);
    EXPECT_EQ(ipv4, 7u);
    EXPECT_TRUE(log.contains("vmk1: Failure")) << log.joined();
}

TEST(KixSignature, MismatchStopsEveryKixReadBeforeItStarts)
{
    // After the signature check fails, every KIX read below returns 1 and leaves its output alone.
    const auto fixture = host("signature_mismatch");
    LogCapture log;
    EXPECT_EQ(Quarnlib_KixCheckSignature(), 1u);
    EXPECT_TRUE(log.contains("MD5 signature mismatch with running tvkernel built on Feb 29 2032 12:34:56 (my build "
                             "date: Jan  2 2030 01:02:03)\n"))
        << log.joined();

    // Each output starts from a sentinel ('#' fill, 7, zeros), so the checks after the calls show
    // that nothing was written.
    Buffer<135> out;
    uint32_t ipv4 = 7;
    char tpm[8] = {};
    EXPECT_EQ(Quarnlib_GetBmcNicName(out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetBmcVSwitchName("vusb0", out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetBmcTvkNicName("vusb0", out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetBmcPGName("vusb0", out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetIPv6AddrFromTvknic("vmk1", out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetBMCTvknicIpv4(&ipv4), 1u);
    EXPECT_EQ(Quarnlib_DpuVendorNameGetFromBios(out.data()), 1u);
    EXPECT_EQ(Quarnlib_GetTPMNvIndex2(1, tpm, sizeof tpm), 1u);
    EXPECT_TRUE(out.untouched());
    EXPECT_EQ(ipv4, 7u);
    EXPECT_EQ(tpm[0], 0);
    EXPECT_TRUE(log.contains("zezodovo:Quarnlib_GetIPv6AddrFromTvknic:")) << log.joined();
    EXPECT_TRUE(log.contains(": KIX signature check failed\n")) << log.joined();
}
