// SPDX-License-Identifier: Apache-2.0
// What every IPMI command sends, checked from the bytes the BMC received, and
// how the commands choose and check the vendor.
#include <cstdlib>
#include <functional>
#include <string>

#include "fake_bmc.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace ipmi_test {
namespace {

// Returns count " 00" groups, each with a leading space, ready to append to a hex request:
// zeros(2) gives " 00 00".
std::string zeros(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += " 00";
    }
    return text;
}

// A BMC whose Get Device ID names another manufacturer (343).
const char *kOtherVendor =
    R"({"vendor": "dell", "rules": [{"netfn": 6, "cmd": 1, "replies": [{"data": "00 20 81 02 10 02 bf 57 01 00"}]}]})";

// One case: a name for the trace, the fake BMC's script, the call under test, and every request
// the BMC must receive, in order.
struct WireCase {
    const char *name;
    std::string script;
    std::function<QuarnStatus()> call;
    std::vector<std::string> requests;
};

class CommandBytes : public IpmiTest {};

TEST_F(CommandBytes, EveryRequestCarriesTheBytesOfItsCommand)
{
    // Output locations shared by all cases and captured by reference; only the request bytes are
    // checked here, never these values.
    VUSBInfo info{};
    uint8_t byte = 0;
    uint8_t fingerprint[32] = {};
    char user[17] = {};
    char password[17] = {};
    // The Get Device ID request, used as the vendor query. How many copies of it a case expects
    // shows how many times that call checks the vendor before its own command.
    const std::string vendor = "06 01";
    const std::string dellState = "30 cf 01 00 30 00 00 00 00";
    // Calls that dispatch by vendor send the vendor query more often than the direct ones; one
    // generic query sends it three times before its own commands. The vUSB enable case sends the
    // query twice, reads the state, then writes a request padded with zeros(16 + 22), 38 groups.
    // The set with 256 sends only its low byte, so its request ends in 00 just like a set of 0.
    const WireCase cases[] = {
        {"vendor id", R"({"vendor": "hpe"})", [&] { uint32_t id; return Quarnlib_IpmiVendorIDGet(&id); }, {vendor}},
        {"Dell vUSB state", R"({"vendor": "dell"})", [&] { return Quarnlib_IpmiDellVUSBStateGet(&info); },
         {vendor, dellState}},
        {"Dell vUSB enable", R"({"vendor": "dell", "vusb_enabled": false})", [] { return Quarnlib_IpmiDellVUSBEnable(); },
         {vendor, vendor, dellState, "30 cf 00 00 2a 00 00 00 2a 00 00 15" + zeros(16 + 22)}},
        {"Fujitsu vUSB state", R"({"vendor": "fujitsu"})", [&] { return Quarnlib_IpmiFujitsuVUSBStateGet(&byte); },
         {vendor, "2e e0 80 28 00 01 00 20 18"}},
        {"generic state, Lenovo", R"({"vendor": "lenovo"})", [&] { return Quarnlib_IpmiVUSBStateGet(&byte); },
         {vendor, "0c 02 01 c1 00 00"}},
        {"generic state, Dell", R"({"vendor": "dell"})", [&] { return Quarnlib_IpmiVUSBStateGet(&byte); },
         {vendor, "0c 02 01 c9 00 00"}},
        {"generic query, Lenovo", R"({"vendor": "lenovo"})", [&] { return Quarnlib_IpmiVUSBInfoGet(&info); },
         {vendor, vendor, "0c 02 01 c1 00 00", "0c 02 01 cb 00 00"}},
        {"generic query, Fujitsu", R"({"vendor": "fujitsu"})", [&] { return Quarnlib_IpmiVUSBInfoGet(&info); },
         {vendor, vendor, vendor, "2e e0 80 28 00 01 00 20 18", "0c 02 07 03 00 00"}},
        {"generic query, other vendor", kOtherVendor, [&] { return Quarnlib_IpmiVUSBInfoGet(&info); },
         {vendor, vendor, "0c 02 01 c9 00 00", "0c 02 01 03 00 00"}},
        {"generic query, Dell", R"({"vendor": "dell"})", [&] { return Quarnlib_IpmiVUSBInfoGet(&info); },
         {vendor, vendor, dellState}},
        {"generic query, HPE", R"({"vendor": "hpe"})", [&] { return Quarnlib_IpmiVUSBInfoGet(&info); }, {vendor}},
        {"Dell bootstrap set", R"({"vendor": "dell"})", [] { return Quarnlib_IpmiDellBootstrapCredStateSet(1); },
         {vendor, "30 d0 00 43 03 00 00 00 03 00 01"}},
        {"Dell bootstrap set 256 sends its low byte", R"({"vendor": "dell"})",
         [] { return Quarnlib_IpmiDellBootstrapCredStateSet(256); }, {vendor, "30 d0 00 43 03 00 00 00 03 00 00"}},
        {"Dell bootstrap get", R"({"vendor": "dell"})", [&] { return Quarnlib_IpmiDellBootstrapCredStateGet(&byte); },
         {vendor, "30 d0 01 43 03 00 00 00"}},
        {"Fujitsu bootstrap set", R"({"vendor": "fujitsu"})",
         [] { return Quarnlib_IpmiFujitsuBootstrapCredStateSet(1); }, {vendor, "2e e0 80 28 00 02 00 2a 18 01 01"}},
        {"Fujitsu bootstrap get", R"({"vendor": "fujitsu"})",
         [&] { return Quarnlib_IpmiFujitsuBootstrapCredStateGet(&byte); }, {vendor, "2e e0 80 28 00 01 00 2a 18"}},
        {"dispatched set, Dell", R"({"vendor": "dell"})", [] { return Quarnlib_IpmiBootstrapCredStateSet(0); },
         {vendor, vendor, "30 d0 00 43 03 00 00 00 03 00 00"}},
        {"dispatched set, Fujitsu", R"({"vendor": "fujitsu"})", [] { return Quarnlib_IpmiBootstrapCredStateSet(0); },
         {vendor, vendor, "2e e0 80 28 00 02 00 2a 18 01 00"}},
        {"dispatched get, Dell", R"({"vendor": "dell"})", [&] { return Quarnlib_IpmiBootstrapCredStateGet(&byte); },
         {vendor, vendor, "30 d0 01 43 03 00 00 00"}},
        {"dispatched get, Fujitsu", R"({"vendor": "fujitsu"})",
         [&] { return Quarnlib_IpmiBootstrapCredStateGet(&byte); }, {vendor, vendor, "2e e0 80 28 00 01 00 2a 18"}},
        {"certificate fingerprint", R"({"vendor": "lenovo"})", [&] { return Quarnlib_IpmiCertFpGet(fingerprint); },
         {"2c 01 52 01"}},
        {"bootstrap account", R"({"vendor": "hpe"})",
         [&] { return Quarnlib_IpmiBootstrapAccountCredGet(user, password); }, {"2c 02 52 a5"}},
    };
    // use() loads each case's script before the call, and the full list from requests() must match
    // the expected requests exactly.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        use(c.script);
        EXPECT_EQ(c.call(), 0u);
        EXPECT_EQ(requests(), c.requests);
    }
}

class VendorIdentification : public IpmiTest {};

// The three manufacturer bytes are read low byte first into 24 bits: A2 02 00 gives 0x0002A2,
// which is 674. The all-ff case gives 0xFFFFFF, so none of the 24 bits is dropped.
TEST_F(VendorIdentification, ReadsTheManufacturerBytesAsAllTwentyFourBits)
{
    const struct {
        std::string script;
        uint32_t expected;
    } cases[] = {
        {R"({"vendor": "dell"})", 674},  // A2 02 00
        {R"({"vendor": "hpe"})", 47196},  // 5C B8 00
        {R"({"vendor": "lenovo"})", 19046},  // 66 4A 00
        {R"({"vendor": "fujitsu"})", 10368},  // 80 28 00
        {R"({"rules": [{"netfn": 6, "cmd": 1, "replies": [{"data": "00 20 81 02 10 02 bf ff ff ff"}]}]})", 0xFFFFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        use(c.script);
        uint32_t id = 0;
        EXPECT_EQ(Quarnlib_IpmiVendorIDGet(&id), 0u);
        EXPECT_EQ(id, c.expected);
    }
}

TEST_F(VendorIdentification, LeavesTheLocationUntouchedOnFailure)
{
    // A 0xff completion code on the vendor query returns 31, and id keeps its earlier value.
    use(R"({"rules": [{"netfn": 6, "cmd": 1, "replies": [{"cc": "0xff"}]}]})");
    uint32_t id = 12345;
    EXPECT_EQ(Quarnlib_IpmiVendorIDGet(&id), 31u);
    EXPECT_EQ(id, 12345u);
}

class VendorGate : public IpmiTest {};

TEST_F(VendorGate, RefusesAnotherVendorAfterOnlyTheVendorQuery)
{
    use(R"({"vendor": "lenovo"})");
    VUSBInfo info{};
    uint8_t byte = 7;
    // Every one of these calls is gated to a vendor other than the one in the script.
    const std::function<QuarnStatus()> calls[] = {
        [&] { return Quarnlib_IpmiDellVUSBStateGet(&info); },
        [&] { return Quarnlib_IpmiFujitsuVUSBStateGet(&byte); },
        [] { return Quarnlib_IpmiDellBootstrapCredStateSet(1); },
        [&] { return Quarnlib_IpmiDellBootstrapCredStateGet(&byte); },
        [] { return Quarnlib_IpmiFujitsuBootstrapCredStateSet(1); },
        [&] { return Quarnlib_IpmiFujitsuBootstrapCredStateGet(&byte); },
        [] { return Quarnlib_IpmiBootstrapCredStateSet(1); },
        [&] { return Quarnlib_IpmiBootstrapCredStateGet(&byte); },
    };
    // Each call gets a fresh script, returns 4, and sends only the vendor query, so no
    // vendor-specific request reaches the BMC.
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        use(R"({"vendor": "lenovo"})");
        EXPECT_EQ(calls[i](), 4u);
        EXPECT_EQ(requests(), std::vector<std::string>{"06 01"});
    }
    // byte and info are shared by all the calls, so these two checks cover every one of them.
    EXPECT_EQ(byte, 7) << "nothing written for another vendor";
    EXPECT_EQ(info.enabled, 0);
}

TEST_F(VendorGate, DellEnableLogsWhyItRefuses)
{
    testing_support::LogCapture log;
    use(R"({"vendor": "hpe"})");
    // Refusing the wrong vendor returns 4 and failing to read the state returns 31, each with its
    // own log line; one capture spans both calls.
    EXPECT_EQ(Quarnlib_IpmiDellVUSBEnable(), 4u);
    EXPECT_TRUE(log.contains("Not Dell platform\n"));
    use(R"({"vendor": "dell", "rules": [{"netfn": 48, "cmd": 207, "replies": [{"cc": "0xff"}]}]})");
    EXPECT_EQ(Quarnlib_IpmiDellVUSBEnable(), 31u);
    EXPECT_TRUE(log.contains("Get vUSB state fail\n"));
}

// With no device at all the plain commands report the open failure, the
// vendor-gated ones 1, and the dispatchers pass the vendor query's status on.
TEST_F(VendorGate, WithoutADeviceEveryCommandFailsAsItsGateSays)
{
    // The socket variable is saved so it can be restored at the end, and later tests reach the
    // shared fake BMC again.
    const char *socket = std::getenv("FAKE_IPMI_SOCKET");
    const std::string saved = socket != nullptr ? socket : "";
    // Points at a path with no socket in the shared fake's directory, so opening the device fails.
    setenv("FAKE_IPMI_SOCKET", (sharedBmc().directory() + "/no-such-socket").c_str(), 1);
    testing_support::LogCapture log;

    VUSBInfo info{};
    uint8_t byte = 0;
    uint32_t id = 0;
    uint8_t fingerprint[32] = {};
    char user[17] = {};
    char password[17] = {};
    const struct {
        const char *name;
        std::function<QuarnStatus()> call;
        QuarnStatus expected;
    } cases[] = {
        {"vendor id", [&] { return Quarnlib_IpmiVendorIDGet(&id); }, 24},
        {"vUSB info", [&] { return Quarnlib_IpmiVUSBInfoGet(&info); }, 1},
        {"vUSB state", [&] { return Quarnlib_IpmiVUSBStateGet(&byte); }, 1},
        {"Fujitsu vUSB state", [&] { return Quarnlib_IpmiFujitsuVUSBStateGet(&byte); }, 1},
        {"Dell vUSB state", [&] { return Quarnlib_IpmiDellVUSBStateGet(&info); }, 1},
        {"Dell vUSB enable", [] { return Quarnlib_IpmiDellVUSBEnable(); }, 1},
        {"Dell bootstrap set", [] { return Quarnlib_IpmiDellBootstrapCredStateSet(0); }, 1},
        {"Fujitsu bootstrap get", [&] { return Quarnlib_IpmiFujitsuBootstrapCredStateGet(&byte); }, 1},
        {"dispatched set", [] { return Quarnlib_IpmiBootstrapCredStateSet(0); }, 24},
        {"dispatched get", [&] { return Quarnlib_IpmiBootstrapCredStateGet(&byte); }, 24},
        {"fingerprint", [&] { return Quarnlib_IpmiCertFpGet(fingerprint); }, 24},
        {"account", [&] { return Quarnlib_IpmiBootstrapAccountCredGet(user, password); }, 24},
        {"HPE fixed answer needs no device", [&] { return Quarnlib_IpmiVUSBInfoGetHpe(&info); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    // The vendor query's failure line must be logged at least once.
    EXPECT_TRUE(log.contains("Get IPMI vendor ID fail\n"));
    setenv("FAKE_IPMI_SOCKET", saved.c_str(), 1);
}

}  // namespace
}  // namespace ipmi_test
