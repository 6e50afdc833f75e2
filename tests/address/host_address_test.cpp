// SPDX-License-Identifier: Apache-2.0
// The host side: the BMC's address on the virtual USB NIC, asked over IPMI
// through the fake device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/whole_bmc.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace {

using testing_support::FastClock;
using testing_support::LogCapture;

testing_support::WholeBmc &bmc()
{
    static testing_support::WholeBmc shared;
    return shared;
}

// A Dell BMC reporting its NIC on (code 0x25) with these 16 address bytes.
std::string dellAnswering(const std::string &addressHex)
{
    return R"({"vendor": "dell", "rules": [{"netfn": "0x30", "cmd": "0xCF", "prefix": "01",
               "replies": [{"data": "00 00 30 00 00 00 00 00 25 00 )" +
           addressHex + R"("}]}]})";
}

class HostAddressTest : public testing::Test {
protected:
    std::string urlWith(const std::string &ipmiScript, QuarnStatus expected)
    {
        bmc().reset(ipmiScript);
        char url[72] = {};
        EXPECT_EQ(Quarnlib_RuzuGetBmcServerUrl(url), expected);
        return url;
    }

    size_t dellStateQueries() const
    {
        const auto sent = bmc().ipmiRequests();
        return static_cast<size_t>(
            std::count_if(sent.begin(), sent.end(), [](const std::string &r) { return r.rfind("30 cf 01", 0) == 0; }));
    }

    LogCapture log;
};

TEST_F(HostAddressTest, TheNicsAddressBecomesTheUrl)
{
    EXPECT_EQ(urlWith(R"({"vendor": "lenovo", "bmc_address": "198.51.100.7"})", 0), "https://198.51.100.7");
    EXPECT_EQ(urlWith(R"({"vendor": "dell", "bmc_address": "169.254.0.1"})", 0), "https://169.254.0.1");
}

TEST_F(HostAddressTest, ADisabledNicFailsAtOnce)
{
    EXPECT_EQ(urlWith(R"({"vendor": "lenovo", "vusb_enabled": false})", 10), "");
    EXPECT_TRUE(log.contains("BMC vUSB NIC is not enabled. \n"));
}

TEST_F(HostAddressTest, AFailedQueryIsReturnedWithoutRetry)
{
    EXPECT_EQ(urlWith(R"({"vendor": "lenovo", "open_errors": [13]})", 1), "");
    EXPECT_TRUE(log.contains("Failed to get IPMI vUSB Info. \n"));
}

// The BMC's text becomes the URL's host, so only an IPv4 address counts as one.
TEST_F(HostAddressTest, NoUsableAddressInSixtyAnswersIsStatusEleven)
{
    FastClock fast(0.001);  // the fake device answers before a send returns: no wait is cut short
    const struct {
        const char *name;
        std::string addressHex;
    } cases[] = {
        {"empty", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"not an address", "31 2e 32 2e 33 2e 34 40 78 2e 74 65 73 74 2f 00"},  // "1.2.3.4@x.test/"
    };
    for (const auto &c : cases) {
        log.clear();
        EXPECT_EQ(urlWith(dellAnswering(c.addressHex), 11), "") << c.name;
        EXPECT_EQ(dellStateQueries(), 60u) << c.name;
        EXPECT_TRUE(log.contains("Failed to get Host IPv4 adddress:Success. Retrying:60\n")) << c.name;
        EXPECT_TRUE(log.contains("BMC IP Address is NULL \n")) << c.name;
    }
}

}  // namespace
