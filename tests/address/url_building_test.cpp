// SPDX-License-Identifier: Apache-2.0
// The URL builders: pure text work, no network.
#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "zezodovo.h"

namespace {

// One builder call: the address passed, the expected status, and the expected buffer text.
struct UrlCase {
    const char *address;
    QuarnStatus status;
    const char *url;  // what the 256-byte buffer holds afterwards
};

using Builder = QuarnStatus (*)(char *, const char *);

// A fresh zeroed buffer per case, so a call that fails without writing compares equal to "".
void expectCases(Builder build, std::initializer_list<UrlCase> cases)
{
    for (const UrlCase &c : cases) {
        char url[256] = {};
        EXPECT_EQ(build(url, c.address), c.status) << c.address;
        EXPECT_STREQ(url, c.url) << c.address;
    }
}

TEST(UrlBuilding, Ipv4AddressGoesBehindTheScheme)
{
    expectCases(Quarnlib_DpuGetServerUrlFromIPv4, {{"169.254.1.9", 0, "https://169.254.1.9"}, {"", 1, ""}});
}

TEST(UrlBuilding, HpeIpv6AddressIsBracketed)
{
    expectCases(Quarnlib_DpuGetServerUrlFromIPv6Hpe, {{"fe80::9", 0, "https://[fe80::9]"}, {"", 1, ""}});
}

// The BMC is host 1 of the DPU's /64, however the prefix is written.
TEST(UrlBuilding, DellUrlNamesHostOneOfTheDpusNetwork)
{
    expectCases(Quarnlib_DpuGetServerUrlFromIPv6Dell,
                {{"fd00:1234:5678:9abc::2", 0, "https://[fd00:1234:5678:9abc::1]"},
                 {"fd00:1234:5678:9abc:aa:bb:cc:dd", 0, "https://[fd00:1234:5678:9abc::1]"},
                 {"fd00:0:0:1::5", 0, "https://[fd00:0:0:1::1]"},
                 {"fd00::5", 0, "https://[fd00::1]"},
                 {"", 1, ""},
                 {"fd00:1234:5678:9abc::2/64", 1, ""},
                 {"fd00:1234:5678:9abc@evil", 1, ""}});
}

TEST(UrlBuilding, EmptyAddressesAreLogged)
{
    testing_support::LogCapture log;
    char url[256] = {};
    // Both calls reuse one buffer; only their log lines are checked here.
    Quarnlib_DpuGetServerUrlFromIPv4(url, "");
    Quarnlib_DpuGetServerUrlFromIPv6Dell(url, "");
    EXPECT_TRUE(log.contains("Cannot convert empty IPv4 to server URL\n"));
    EXPECT_TRUE(log.contains("Cannot convert empty IPv6 to server URL\n"));
}

TEST(UrlBuilding, Ipv4UrlStaysWithinItsSeventyTwoBytes)
{
    char url[256];
    // Prefilled with '#' so any byte written past the limit shows.
    std::fill(std::begin(url), std::end(url), '#');
    const std::string longAddress(100, '1');
    EXPECT_EQ(Quarnlib_DpuGetServerUrlFromIPv4(url, longAddress.c_str()), 0u);
    EXPECT_EQ(std::string(url), "https://" + std::string(63, '1'));
    EXPECT_EQ(url[72], '#');
}

}  // namespace
