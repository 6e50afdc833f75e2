// SPDX-License-Identifier: Apache-2.0
// The BMC's virtual USB NIC as each vendor reports it.
#include <cstring>
#include <string>

#include "fake_bmc.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace ipmi_test {
namespace {

// Each test loads a simulated BMC with use() and then checks the record a query fills; requests()
// is compared against hex byte strings such as "06 01".
class VirtualUsbNic : public IpmiTest {};

TEST_F(VirtualUsbNic, DellStateCodesSetTheFlags)
{
    // Each row pairs a script with the flags and address the Dell query must report. Code 37
    // differs from 21 and 69 only in giving isDHCP 0, and a disabled NIC leaves every flag 0 and
    // the address empty.
    const struct {
        std::string script;
        uint8_t enabled, isIPv4, isDHCP;
        const char *address;
    } cases[] = {
        {R"({"vendor": "dell", "vusb_enabled": true, "dell_vusb_code": 21})", 1, 1, 1, "127.0.0.1"},  // 0x15
        {R"({"vendor": "dell", "vusb_enabled": true, "dell_vusb_code": 69})", 1, 1, 1, "127.0.0.1"},  // 0x45
        {R"({"vendor": "dell", "vusb_enabled": true, "dell_vusb_code": 37})", 1, 1, 0, "127.0.0.1"},  // 0x25
        {R"({"vendor": "dell", "vusb_enabled": false})", 0, 0, 0, ""},                                 // 0x05
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        use(c.script);
        VUSBInfo info{};
        // Status 0 is success here; the failing and null-record tests below expect 1 and 5.
        ASSERT_EQ(Quarnlib_IpmiDellVUSBStateGet(&info), 0u);
        EXPECT_EQ(info.enabled, c.enabled);
        EXPECT_EQ(info.isIPv4, c.isIPv4);
        EXPECT_EQ(info.isDHCP, c.isDHCP);
        EXPECT_STREQ(info.bmcServerIp, c.address);
    }
}

TEST_F(VirtualUsbNic, DellAddressIsCutToSixteenCharacters)
{
    // The reply's leading bytes are kept as given, and the 22-character address
    // "fe80:0000:1111:2222::9" follows as one hex byte per character; for example, 'f' becomes "
    // 66".
    std::string answer = "00 00 30 00 00 00 00 00 15 00";
    for (char c : std::string("fe80:0000:1111:2222::9")) {
        // Four bytes hold the space, the two hex digits and the terminating NUL that snprintf
        // writes.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(c));
        answer += hex;
    }
    // netfn 48 and cmd 207 are 0x30 and 0xcf, the same pair that the enable test sees in its "30
    // cf" request.
    use(R"({"vendor": "dell", "rules": [{"netfn": 48, "cmd": 207, "replies": [{"data": ")" + answer + R"("}]}]})");
    VUSBInfo info;
    // Filling with 'Z' means there is no terminator unless the query writes one. The string check
    // below therefore shows that the address is cut to its first 16 characters and terminated.
    std::memset(&info, 'Z', sizeof info);
    ASSERT_EQ(Quarnlib_IpmiDellVUSBStateGet(&info), 0u);
    EXPECT_STREQ(info.bmcServerIp, "fe80:0000:1111:2");
}

TEST_F(VirtualUsbNic, DellEnableSendsNothingWhenAlreadyOn)
{
    use(R"({"vendor": "dell", "vusb_enabled": true})");
    EXPECT_EQ(Quarnlib_IpmiDellVUSBEnable(), 0u);
    // Two "06 01" exchanges and one "30 cf" read make up the whole traffic; a NIC that is already
    // on gets no further request.
    EXPECT_EQ(requests(), (std::vector<std::string>{"06 01", "06 01", "30 cf 01 00 30 00 00 00 00"}));
}

TEST_F(VirtualUsbNic, DellEnableSwitchesTheNicOn)
{
    use(R"({"vendor": "dell", "vusb_enabled": false})");
    ASSERT_EQ(Quarnlib_IpmiDellVUSBEnable(), 0u);
    VUSBInfo info{};
    // The enable is checked through the generic query, not the Dell one, so both paths must agree
    // on the new state.
    ASSERT_EQ(Quarnlib_IpmiVUSBInfoGet(&info), 0u);
    EXPECT_EQ(info.enabled, 1);
    EXPECT_STREQ(info.bmcServerIp, "127.0.0.1");
}

// The generic query reads the address whether or not the NIC is on, and
// writes the flags only when it is.
TEST_F(VirtualUsbNic, GenericQueryFillsTheAddressEvenWhenTheNicIsOff)
{
    const struct {
        std::string script;
        uint8_t enabled, flags;
    } cases[] = {
        {R"({"vendor": "lenovo", "bmc_address": "192.168.11.9"})", 1, 1},
        {R"({"vendor": "lenovo", "bmc_address": "192.168.11.9", "vusb_enabled": false})", 0, 7},
        {R"({"vendor": "fujitsu", "bmc_address": "192.168.11.9"})", 1, 1},
        {R"({"vendor": "fujitsu", "bmc_address": "192.168.11.9", "vusb_enabled": false})", 0, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        use(c.script);
        VUSBInfo info{};
        // Seven is neither 0 nor 1, so any write to the flags shows. The disabled rows expect it
        // kept, and clientIp must not be written by this query at all.
        info.isIPv4 = info.isDHCP = 7;
        std::strcpy(info.clientIp, "untouched");
        ASSERT_EQ(Quarnlib_IpmiVUSBInfoGet(&info), 0u);
        EXPECT_STREQ(info.bmcServerIp, "192.168.11.9");
        EXPECT_EQ(info.enabled, c.enabled);
        EXPECT_EQ(info.isIPv4, c.flags);
        EXPECT_EQ(info.isDHCP, c.flags);
        EXPECT_STREQ(info.clientIp, "untouched");
    }
}

TEST_F(VirtualUsbNic, StateQueriesWriteAsTheirVendorDoes)
{
    // Starting from 7 lets the first, Lenovo call prove it writes nothing. The HPE call then sets
    // 1, so Fujitsu's 0 is visibly written rather than left over.
    uint8_t enabled = 7;
    use(R"({"vendor": "lenovo", "vusb_enabled": false})");
    ASSERT_EQ(Quarnlib_IpmiVUSBStateGet(&enabled), 0u);
    EXPECT_EQ(enabled, 7) << "off: the generic query leaves the byte as it was";
    use(R"({"vendor": "hpe", "vusb_enabled": true})");
    ASSERT_EQ(Quarnlib_IpmiVUSBStateGet(&enabled), 0u);
    EXPECT_EQ(enabled, 1);
    use(R"({"vendor": "fujitsu", "vusb_enabled": false})");
    ASSERT_EQ(Quarnlib_IpmiVUSBStateGet(&enabled), 0u);
    EXPECT_EQ(enabled, 0) << "Fujitsu's query writes 0";
}

TEST_F(VirtualUsbNic, FixedAnswersFillEveryFieldWithoutAnExchange)
{
    const struct {
        QuarnStatus (*query)(VUSBInfo *);
        const char *bmc, *client;
    } cases[] = {
        {Quarnlib_IpmiVUSBInfoGetHpe, "16.1.15.1", "16.1.15.2"},
        {Quarnlib_IpmiVUSBInfoGetFujitsu, "169.254.0.2", "169.254.0.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bmc);
        // A Dell script is loaded, yet the HPE and Fujitsu answers still come back and no request
        // is logged, so these queries do not consult the BMC.
        use(R"({"vendor": "dell"})");
        VUSBInfo info;
        // Filling with 0xFF makes every byte the query does not write visible to the zero check
        // below; that loop treats each text field as 64 bytes long.
        std::memset(&info, 0xFF, sizeof info);
        ASSERT_EQ(c.query(&info), 0u);
        EXPECT_STREQ(info.bmcServerIp, c.bmc);
        EXPECT_STREQ(info.clientIp, c.client);
        EXPECT_STREQ(info.subnetMask, "255.255.255.0");
        EXPECT_EQ(info.enabled, 1);
        EXPECT_EQ(info.isIPv4, 1);
        EXPECT_EQ(info.isDHCP, 0);
        for (const char *field : {info.bmcServerIp, info.clientIp, info.subnetMask}) {
            for (size_t i = std::strlen(field); i < 64; ++i) {
                ASSERT_EQ(field[i], 0) << "the rest of each text field is zeroed";
            }
        }
        EXPECT_TRUE(requests().empty());
    }
}

TEST_F(VirtualUsbNic, HpeThroughTheGenericQueryGetsItsFixedAnswer)
{
    use(R"({"vendor": "hpe"})");
    VUSBInfo info{};
    ASSERT_EQ(Quarnlib_IpmiVUSBInfoGet(&info), 0u);
    EXPECT_STREQ(info.bmcServerIp, "16.1.15.1");
    // Only one "06 01" request is sent before the fixed HPE answer is used.
    EXPECT_EQ(requests(), std::vector<std::string>{"06 01"});
}

TEST_F(VirtualUsbNic, FailedExchangeLeavesTheRecordAsItWas)
{
    // The reply carries completion code 0xcc and no data; the query returns 1 and copies nothing
    // into the record.
    use(R"({"vendor": "dell", "rules": [{"netfn": 48, "cmd": 207, "replies": [{"cc": "0xcc"}]}]})");
    VUSBInfo info{};
    std::strcpy(info.bmcServerIp, "before");
    EXPECT_EQ(Quarnlib_IpmiDellVUSBStateGet(&info), 1u);
    EXPECT_STREQ(info.bmcServerIp, "before");
    EXPECT_EQ(info.enabled, 0);
}

TEST_F(VirtualUsbNic, NullRecordIsInvalidInput)
{
    for (auto query : {Quarnlib_IpmiVUSBInfoGet, Quarnlib_IpmiDellVUSBStateGet, Quarnlib_IpmiVUSBInfoGetHpe,
                       Quarnlib_IpmiVUSBInfoGetFujitsu}) {
        // A null record gives 5 before any request is made, as the empty request list after the
        // loop shows.
        EXPECT_EQ(query(nullptr), 5u);
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(VirtualUsbNic, LogLineOnlyAtErrorPriorityOrMoreUrgent)
{
    VUSBInfo info{};
    std::strcpy(info.bmcServerIp, "169.254.0.2");
    std::strcpy(info.clientIp, "169.254.0.1");
    std::strcpy(info.subnetMask, "255.255.255.0");
    info.enabled = 1;
    info.isIPv4 = 1;
    testing_support::LogCapture log;
    // Priorities 6 and 4 log nothing while 3 and 0 each log a line, so a smaller number is more
    // urgent and 3 is the least urgent level that still logs.
    Log_vUSBInfo(6, &info);
    Log_vUSBInfo(4, &info);
    EXPECT_TRUE(log.lines().empty());
    Log_vUSBInfo(3, &info);
    Log_vUSBInfo(0, &info);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find(": vUSB is Enabled, BMC Server ip:169.254.0.2 isIPv4:true isDHCP:false "
                                  "ClientIp:169.254.0.1 SubnetMask:255.255.255.0 \n"),
              std::string::npos)
        << log.lines()[0];
    // rfind with position 0 can only match at the start, so this checks that the line begins with
    // the function's prefix.
    EXPECT_EQ(log.lines()[0].rfind("zezodovo:Log_vUSBInfo:", 0), 0u);
}

}  // namespace
}  // namespace ipmi_test
