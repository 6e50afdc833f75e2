// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zezodovo.h"

// Codes 0 to 49 have text; 50, the first past the table, and the largest unsigned value both give
// "Unknown status".
TEST(StatusMessages, CoverEveryCodeAndNameUnknownOnes)
{
    EXPECT_STREQ(Quarnlib_ReturnStatusToString(0), "Success");
    EXPECT_STREQ(Quarnlib_ReturnStatusToString(19), "POST command to BMC returned error, retry");
    EXPECT_STREQ(Quarnlib_ReturnStatusToString(49), "Object not present in BMC");
    EXPECT_STREQ(Quarnlib_ReturnStatusToString(50), "Unknown status");
    EXPECT_STREQ(Quarnlib_ReturnStatusToString(4294967295u), "Unknown status");
    for (QuarnStatus code = 0; code < QUARN_STATUS_COUNT; ++code) {
        ASSERT_NE(QuarnStatusStrs[code], nullptr) << code;
        // Pointer equality: the lookup returns the table entry itself, so the two tables cannot
        // drift apart.
        EXPECT_EQ(QuarnStatusStrs[code], Quarnlib_ReturnStatusToString(code));
        EXPECT_GT(std::strlen(QuarnStatusStrs[code]), 0u);
    }
}

// The lookup under test, its input, and the expected value; -1 means no row matched.
struct TextCase {
    int32_t (*lookup)(const char *);
    const char *text;
    int32_t expected;
};

// Matching is case-sensitive and takes an input that begins with a row's text, so "OKAY-ish" gives
// OK's 0 while "Ok", "running" and "" give -1.
TEST(EnumLookups, MatchByPrefixOfTheRowText)
{
    const TextCase cases[] = {
        {TaskStateStrToEnum, "Running", 2},
        {TaskStateStrToEnum, "Cancelling", 6},
        {TaskStateStrToEnum, "Cancelled", 5},
        {TaskStateStrToEnum, "Suspended", 11},
        {TaskStateStrToEnum, "running", -1},
        {TaskStateStrToEnum, "", -1},
        {TaskStatusStrToEnum, "OK", 0},
        {TaskStatusStrToEnum, "OKAY-ish", 0},
        {TaskStatusStrToEnum, "Ok", -1},
        {TaskStatusStrToEnum, "Warning", 2},
        {OemLastStateStrToEnum, "OSHalted", 3},
        {OemLastStateStrToEnum, "OSHalting", 4},
        {OemLastStateStrToEnum, "OSServicesReadyNow", 1},
        {OemLastStateStrToEnum, "Nothing", 0},
        {LastStateStrToEnum, "OEM", 3},
        {LastStateStrToEnum, "SetupEntered", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.lookup(c.text), c.expected) << c.text;
    }
}

// Any index past the last row, including 0xFFFFFFFF, yields "Unknown" instead of reading outside
// the table.
TEST(EnumLookups, ValueToTextIsUnknownPastTheTable)
{
    EXPECT_STREQ(LastStateEnumToStr(3), "OEM");
    EXPECT_STREQ(LastStateEnumToStr(4), "Unknown");
    EXPECT_STREQ(OemLastStateEnumToStr(4), "OSHalting");
    EXPECT_STREQ(OemLastStateEnumToStr(5), "Unknown");
    EXPECT_STREQ(DpuResetReasonEnumToString(5), "Watchdog");
    EXPECT_STREQ(DpuResetReasonEnumToString(6), "Unknown");
    EXPECT_STREQ(SidOemVendorValEnumToStr(4), "ts_fujitsu");
    EXPECT_STREQ(SidOemVendorValEnumToStr(5), "Unknown");
    EXPECT_STREQ(SidOemVendorValEnumToStr(static_cast<uint32_t>(-1)), "Unknown");
    EXPECT_STREQ(LastStateEnumToStr(static_cast<uint32_t>(-1)), "Unknown");
}

TEST(BmcAddress, IsTheSystemInterfaceOfTheBmc)
{
    const unsigned char expected[8] = {0x0C, 0, 0, 0, 0x0F, 0, 0, 0};
    // Compares the first eight bytes of bmcAddr as raw memory, so the expected bytes also fix the
    // field layout.
    EXPECT_EQ(std::memcmp(&bmcAddr, expected, sizeof expected), 0);
}
