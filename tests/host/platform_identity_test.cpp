// SPDX-License-Identifier: Apache-2.0
// Serial number through a real shell running our kovcli, vendor from the
// BIOS's SKU number, TPM NV data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/simulated_host.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace {

using testing_support::LogCapture;
using testing_support::SimulatedHost;

// The fixture whose tree holds the TPM NV indexes read by the tests below.
SimulatedHost identityHost()
{
    return SimulatedHost::fromFile(std::string(ZEZODOVO_SOURCE_DIR) + "/tests/host/fixtures/identity.json");
}

}  // namespace

TEST(SystemData, CopiesTheFirstLineWithoutItsNewline)
{
    // Each case gives a shell command, a length, and all `length` bytes expected; the byte right
    // after `length` must still be '#'.
    const struct {
        const char *command;
        int32_t length;
        std::string expected;  // all `length` bytes
    } cases[] = {
        {"printf 'abc\\n'", 6, std::string("abc\0\0\0", 6)},
        {"printf 'abc'", 4, std::string("abc\0", 4)},
        {"printf 'one\\ntwo\\n'", 4, std::string("one\0", 4)},
        // A line of length characters fills the buffer without a terminator.
        {"printf '0123456789\\n'", 4, "0123"},
    };
    for (const auto &c : cases) {
        // 16 bytes prefilled with '#', so any write past `length` shows up.
        char out[16];
        std::memset(out, '#', sizeof out);
        // Only the first line is kept, without its newline, and the rest up to `length` is
        // zero-filled: "abc\n" with length 6 gives "abc" plus three NULs.
        ASSERT_EQ(Quarnlib_GetSystemData(c.command, out, c.length), 0u) << c.command;
        EXPECT_EQ(std::string(out, static_cast<size_t>(c.length)), c.expected) << c.command;
        EXPECT_EQ(out[c.length], '#') << c.command;
    }
}

TEST(SystemData, NoOutputFailsQuietlyAndBadArgumentsAreRefused)
{
    LogCapture log;
    char out[8] = "keep";
    // A command that prints nothing returns 1, leaves the buffer as it was and logs nothing.
    EXPECT_EQ(Quarnlib_GetSystemData("true", out, 8), 1u);
    EXPECT_STREQ(out, "keep");
    EXPECT_TRUE(log.lines().empty()) << log.joined();

    EXPECT_EQ(Quarnlib_GetSystemData("true", nullptr, 8), 1u);
    EXPECT_TRUE(log.contains("Quarnlib_GetSystemData: NULL output data pointer.\n")) << log.joined();
    // Zero and negative lengths are refused with 5, and the buffer keeps "keep".
    EXPECT_EQ(Quarnlib_GetSystemData("printf x", out, 0), 5u);
    EXPECT_EQ(Quarnlib_GetSystemData("printf x", out, -1), 5u);
    EXPECT_STREQ(out, "keep");
}

TEST(SerialNumber, ComesFromKovcliThroughTheShell)
{
    const std::string longSerial(70, 'S');
    // A serial containing "Unspecified" anywhere, even inside longer text, returns 45 but is still
    // copied. An empty serial succeeds with an empty string, and a missing serial line returns 1.
    const struct {
        std::optional<std::string> serial;  // nullopt: kovcli prints no serial line
        QuarnStatus status;
        std::string expected;
        const char *message;
    } cases[] = {
        {"CN7475123B0042", 0, "CN7475123B0042", nullptr},
        {"Unspecified", 45, "Unspecified", "No DPU SerialNumber:Unspecified \n"},
        {"Not Unspecified here", 45, "Not Unspecified here", "No DPU SerialNumber:Not Unspecified here \n"},
        {"", 0, "", nullptr},
        {std::nullopt, 1, "", "Failed to get serial number:Failed \n"},
        {longSerial, 0, longSerial.substr(0, 63), nullptr},
        // The value is data to the shell, never code.
        {"$(echo pwned) `id`", 0, "$(echo pwned) `id`", nullptr},
    };
    // Each case sets or removes the variable the shell's kovcli reads; it is unset after the loop
    // so later tests don't see the last value.
    for (const auto &c : cases) {
        if (c.serial) {
            setenv("KOVCLI_SERIAL_NUMBER", c.serial->c_str(), 1);
        } else {
            unsetenv("KOVCLI_SERIAL_NUMBER");
        }
        LogCapture log;
        char serial[64] = {};
        EXPECT_EQ(Quarnlib_DpuGetSerialNumber(serial), c.status) << c.expected;
        // Byte 63 stays NUL even for the 70-character serial, so at most 63 characters are copied.
        EXPECT_EQ(serial[63], '\0');
        EXPECT_EQ(std::string(serial), c.expected);
        if (c.message != nullptr) {
            EXPECT_TRUE(log.contains(c.message)) << log.joined();
        } else {
            EXPECT_TRUE(log.lines().empty()) << log.joined();
        }
    }
    unsetenv("KOVCLI_SERIAL_NUMBER");
}

TEST(SerialNumber, NullBufferIsRefused)
{
    LogCapture log;
    EXPECT_EQ(Quarnlib_DpuGetSerialNumber(nullptr), 1u);
    EXPECT_TRUE(log.contains("serialNumber variable is NULL\n"));
}

TEST(BiosVendor, FirstSkuCharacterNamesTheVendor)
{
    // Only the SKU's first character decides: '1' to '4' give names, and any other character, '0',
    // '9' and '/' included, is unknown with status 1. An empty SKU is refused as invalid.
    const struct {
        const char *sku;
        QuarnStatus status;
        const char *name;  // or the logged message on failure
    } cases[] = {
        {"1XYZ", 0, "Dell"},
        {"2", 0, "HPE"},
        {"3ABC", 0, "Lenovo"},
        {"4ABC", 0, "ts_fujitsu"},
        {"0ABC", 1, "DPU Vendor from BIOS: Unknown"},
        {"9ABC", 1, "DPU Vendor from BIOS: Unknown"},
        {"/ABC", 1, "DPU Vendor from BIOS: Unknown"},
        {"", 1, "Invalid skuNumber, Null pointer or zero len"},
    };
    for (const auto &c : cases) {
        const auto fixture =
            SimulatedHost::fromJson(std::string(R"({"dmi": {"skuNumber": ")") + c.sku + R"("}})");
        LogCapture log;
        // 11 bytes: the longest expected name, 10 characters, plus its terminator.
        char vendor[11];
        std::memset(vendor, '#', sizeof vendor);
        EXPECT_EQ(Quarnlib_DpuVendorNameGetFromBios(vendor), c.status) << c.sku;
        if (c.status == 0) {
            EXPECT_STREQ(vendor, c.name);
        } else {
            // On failure the first byte must still be '#'.
            EXPECT_EQ(vendor[0], '#');
            EXPECT_TRUE(log.contains(c.name)) << log.joined();
        }
    }
}

TEST(BiosVendor, MissingDmiNodeFails)
{
    const auto fixture = SimulatedHost::empty();
    LogCapture log;
    char vendor[11] = {};
    EXPECT_EQ(Quarnlib_DpuVendorNameGetFromBios(vendor), 1u);
    EXPECT_TRUE(log.contains("Failed to get dmiInfo kix node: Not found")) << log.joined();
}

TEST(TpmNvIndex, CopiesAtMostTheCallersBufferOfTheData)
{
    const auto fixture = identityHost();
    // 10 + 60 = 70 characters, so the 71-byte buffer below holds it with a terminator.
    const std::string token = "HPE-token-" + std::string(60, 't');

    char buffer[71];
    ASSERT_EQ(Quarnlib_GetTPMNvIndex2(static_cast<int32_t>(0x85F57864u), buffer, sizeof buffer), 0u);
    EXPECT_EQ(std::string(buffer), token);

    char small[12];
    std::memset(small, '#', sizeof small);
    // Offered 10 bytes, the call copies exactly ten with no terminator, and the two bytes after
    // them stay '#'.
    ASSERT_EQ(Quarnlib_GetTPMNvIndex2(static_cast<int32_t>(0x85F57864u), small, 10), 0u);
    EXPECT_EQ(std::string(small, 12), token.substr(0, 10) + "##");

    // The record holds at most 512 data bytes, whatever the caller offers.
    char large[600];
    std::memset(large, '#', sizeof large);
    ASSERT_EQ(Quarnlib_GetTPMNvIndex2(0x01500003, large, sizeof large), 0u);
    // 513 bytes are checked: 512 'Z's, then a '#' that must be untouched, so the copy stops at 512
    // even with 600 bytes offered.
    EXPECT_EQ(std::string(large, 513), std::string(512, 'Z') + "#");
}

TEST(TpmNvIndex, EmptyDataMissingTpmAndFailuresHaveTheirStatuses)
{
    // Each case expects its own status and log line: zero size 47, a zero first byte 47, an
    // unknown index 1, no TPM 46. In every case data[0] stays '#'.
    const struct {
        bool withTpm;
        int32_t index;
        QuarnStatus status;
        const char *message;
    } cases[] = {
        {true, 0x01500001, 47, "TPM null data size: 0 \n"},
        // A first byte of 0 counts as empty even when later bytes are set.
        {true, 0x01500002, 47, "Zero/NULL TPM data: 0 \n"},
        {true, 0x01509999, 1, "TPM KIX_Set failed: Not found (0xbad0003)"},
        {false, 0x01500002, 46, "TPM module not found: No TPM device (0xbad00ea)"},
    };
    for (const auto &c : cases) {
        // The case without a TPM runs on an empty host.
        const auto fixture = c.withTpm ? identityHost() : SimulatedHost::empty();
        LogCapture log;
        char data[16];
        std::memset(data, '#', sizeof data);
        EXPECT_EQ(Quarnlib_GetTPMNvIndex2(c.index, data, sizeof data), c.status) << c.message;
        EXPECT_EQ(data[0], '#');
        EXPECT_TRUE(log.contains(c.message)) << log.joined();
    }
}
