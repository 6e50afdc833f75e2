// SPDX-License-Identifier: Apache-2.0
// Answers with completion code 0 but fewer bytes than the command reads are
// failed receives: the caller's buffers keep what they held.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "fake_bmc.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace ipmi_test {
namespace {

// The vendor's own BMC, with one command answered by `data`.
std::string answering(const char *vendor, const char *netfn, const char *cmd, const char *prefix, const std::string &data)
{
    // Fills in one rule with a single reply, inserting every field verbatim; for example ("dell",
    // "0x06", "0x01", "", "00") gives {"vendor": "dell", "rules": [{"netfn": "0x06", "cmd":
    // "0x01", "prefix": "", "replies": [{"data": "00"}]}]}. Values must not contain quotes.
    return std::string(R"({"vendor": ")") + vendor + R"(", "rules": [{"netfn": ")" + netfn + R"(", "cmd": ")" + cmd +
           R"(", "prefix": ")" + prefix + R"(", "replies": [{"data": ")" + data + R"("}]}]})";
}

// `count` bytes of 0x41 after the given start.
std::string filled(const std::string &start, size_t count)
{
    // For example, filled("00 52", 2) returns "00 52 41 41".
    std::string text = start;
    for (size_t i = 0; i < count; ++i) {
        text += " 41";
    }
    return text;
}

// Fill byte: any other value after the call means the call wrote into the buffer.
constexpr unsigned char kUntouched = 0x5A;
// One buffer serves every case; the account case passes b and b + 64 as its two outputs, both
// inside this size.
constexpr size_t kBufferSize = sizeof(VUSBInfo) + 64;

struct ShortCase {
    const char *name;
    std::string script;
    std::function<QuarnStatus(unsigned char *buffer)> call;
    // Length of the prefix that must still hold kUntouched; the generic vUSB address case checks
    // only sizeof bmcServerIp bytes.
    size_t keptBytes = kBufferSize;  // from the buffer's start
};

class ShortAnswers : public IpmiTest {};

TEST_F(ShortAnswers, AreReceiveFailuresThatLeaveTheBuffersAsTheyWere)
{
    // Each reply starts with completion code 00 but is shorter than the call reads; for example
    // filled("00 52 01", 31) is 34 bytes.
    const ShortCase cases[] = {
        {"vendor id, one manufacturer byte missing", answering("dell", "0x06", "0x01", "", "00 20 81 02 10 02 bf a2 02"),
         [](unsigned char *b) { return Quarnlib_IpmiVendorIDGet(reinterpret_cast<uint32_t *>(b)); }},
        {"vendor id, no completion code", answering("dell", "0x06", "0x01", "", ""),
         [](unsigned char *b) { return Quarnlib_IpmiVendorIDGet(reinterpret_cast<uint32_t *>(b)); }},
        {"Dell vUSB state without its state byte", answering("dell", "0x30", "0xcf", "01", "00 00 00 00 00 00 00 00"),
         [](unsigned char *b) { return Quarnlib_IpmiDellVUSBStateGet(reinterpret_cast<VUSBInfo *>(b)); }},
        {"Dell vUSB on, address cut short", answering("dell", "0x30", "0xcf", "01", filled("00 00 00 00 00 00 00 00 15 00", 15)),
         [](unsigned char *b) { return Quarnlib_IpmiDellVUSBStateGet(reinterpret_cast<VUSBInfo *>(b)); }},
        {"generic vUSB state", answering("lenovo", "0x0c", "0x02", "01 c1", "00 11"),
         [](unsigned char *b) { return Quarnlib_IpmiVUSBStateGet(b); }},
        {"generic vUSB address", answering("lenovo", "0x0c", "0x02", "01 cb", "00 11 c0 a8 0b"),
         // The generic query records the NIC's state before it asks for the address.
         [](unsigned char *b) { return Quarnlib_IpmiVUSBInfoGet(reinterpret_cast<VUSBInfo *>(b)); },
         sizeof VUSBInfo{}.bmcServerIp},
        {"Fujitsu vUSB state", answering("fujitsu", "0x2e", "0xe0", "80 28 00 01 00 20", "00 80 28 00 01"),
         [](unsigned char *b) { return Quarnlib_IpmiFujitsuVUSBStateGet(b); }},
        {"Dell bootstrap state", answering("dell", "0x30", "0xd0", "01", "00 00 00 00 00 00 00 00"),
         [](unsigned char *b) { return Quarnlib_IpmiDellBootstrapCredStateGet(b); }},
        {"Fujitsu bootstrap state", answering("fujitsu", "0x2e", "0xe0", "80 28 00 01 00 2a", "00 80 28 00 01"),
         [](unsigned char *b) { return Quarnlib_IpmiFujitsuBootstrapCredStateGet(b); }},
        {"certificate fingerprint", answering("dell", "0x2c", "0x01", "52", filled("00 52 01", 31)),
         [](unsigned char *b) { return Quarnlib_IpmiCertFpGet(b); }},
        {"bootstrap account", answering("dell", "0x2c", "0x02", "52", filled("00 52", 31)),
         [](unsigned char *b) { return Quarnlib_IpmiBootstrapAccountCredGet(reinterpret_cast<char *>(b), reinterpret_cast<char *>(b) + 64); }},
    };
    for (const ShortCase &c : cases) {
        SCOPED_TRACE(c.name);
        use(c.script);
        testing_support::LogCapture log;
        // alignas makes the casts to VUSBInfo* and uint32_t* land on correctly aligned storage.
        alignas(VUSBInfo) unsigned char buffer[kBufferSize];
        // Refilled for each case, so a write left over from an earlier case cannot hide or fake a
        // result.
        std::memset(buffer, kUntouched, sizeof buffer);

        // Every short answer must give 27, the same status the transport tests expect for an
        // exchange that is never answered.
        EXPECT_EQ(c.call(buffer), 27u);

        EXPECT_TRUE(std::all_of(buffer, buffer + c.keptBytes, [](unsigned char b) { return b == kUntouched; }));
        // The response line must be logged, so the failure comes from checking a received reply
        // and not from having no reply.
        EXPECT_TRUE(log.contains("IPMI Response")) << log.joined();
    }
}

// The answer of a set command is its completion code alone.
TEST_F(ShortAnswers, ACompletionCodeAloneAnswersASetCommand)
{
    // A set command whose reply is only completion code 00 must succeed and return 0.
    use(answering("dell", "0x30", "0xd0", "00", "00"));
    EXPECT_EQ(Quarnlib_IpmiDellBootstrapCredStateSet(0), 0u);
}

}  // namespace
}  // namespace ipmi_test
