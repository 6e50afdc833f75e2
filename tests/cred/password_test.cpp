// SPDX-License-Identifier: Apache-2.0
// The password generator and the BMC's length limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cred/password.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace {

// These are the four character classes every generated password must use. A character outside all
// four fails the test.
const std::string kSpecial = "-./:=@[]^_{}~";
const std::string kDigits = "0123456789";
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kLower = "abcdefghijklmnopqrstuvwxyz";

// Restores the platform's random source when the test ends.
struct FixedRandom {
    // Passing nullptr hands generation back to the platform source. The destructor does this so a
    // failing assertion cannot leave the fake source in place for later tests.
    explicit FixedRandom(quarn::cred::RandomSource source) { quarn::cred::setRandomSourceForTesting(source); }
    ~FixedRandom() { quarn::cred::setRandomSourceForTesting(nullptr); }
};

// The buffer is four bytes longer than the password and filled with '#', so the check at index
// length proves the terminator lands right after the last character.
std::string generate(int32_t length)
{
    std::vector<char> buffer(static_cast<size_t>(length) + 4, '#');
    EXPECT_EQ(Quarnlib_BMCGenPassword(8, length, buffer.data()), 0u);
    EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0');
    return std::string(buffer.data());
}

}  // namespace

TEST(PasswordGenerator, EveryPasswordHasTheLengthAndAllFourClasses)
{
    // 4 is the smallest accepted length, and 300 runs per length make it very unlikely that a
    // missing class goes unseen.
    for (const int32_t length : {4, 5, 8, 16, 20, 22, 63, 64}) {
        for (int run = 0; run < 300; ++run) {
            const std::string password = generate(length);
            ASSERT_EQ(password.size(), static_cast<size_t>(length));
            bool seen[4] = {};
            for (size_t i = 0; i < password.size(); ++i) {
                const char c = password[i];
                // cls is the index of the class that contains c, or -1 for a character in none of
                // them.
                const int cls = kSpecial.find(c) != std::string::npos  ? 0
                                : kDigits.find(c) != std::string::npos ? 1
                                : kUpper.find(c) != std::string::npos  ? 2
                                : kLower.find(c) != std::string::npos  ? 3
                                                                       : -1;
                ASSERT_NE(cls, -1) << password;
                seen[cls] = true;
            }
            ASSERT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]) << password;
        }
    }
}

TEST(PasswordGenerator, FixedRandomBytesGiveAKnownPassword)
{
    // Bytes 0-9 choose the characters, bytes 10-13 the forced ones.
    const FixedRandom fixed([](size_t count, void *buffer) {
        const unsigned char bytes[] = {0xFF, 0x80, 0x37, 0x02, 0x11, 0xC4, 0x5A, 0x9B,
                                       0x00, 0x7E, 0xF3, 0x26, 0x47, 0x1D};
        // Any other count fails the call, so a passing test shows that a 10-character password
        // asks for all 14 bytes in one request.
        if (count != sizeof bytes) {
            return false;
        }
        std::memcpy(buffer, bytes, count);
        return true;
    });
    char password[14];
    // Because the output depends only on these 14 bytes, the expected text is fixed.
    ASSERT_EQ(Quarnlib_BMCGenPassword(0, 10, password), 0u);
    EXPECT_STREQ(password, "l2nA/{Eb-F");
}

TEST(PasswordGenerator, ForcedCharactersStayBelowTheLastMultipleOfFour)
{
    // All-zero bytes would make every character "-"; the forced ones show where they land.
    const FixedRandom fixed([](size_t count, void *buffer) {
        std::memset(buffer, 0, count);
        // Only the last four bytes, the ones that place the forced characters, are 0x04.
        std::memset(static_cast<char *>(buffer) + count - 4, 0x04, 4);
        return true;
    });
    char password[26];
    // The password is 22 characters, and 20 is the last multiple of four below that.
    ASSERT_EQ(Quarnlib_BMCGenPassword(0, 22, password), 0u);
    // Slot 4 of 5 for every class: positions 16 to 19; 20 and 21 keep their step-two characters.
    EXPECT_STREQ(password, "----------------" "-0Aa" "--");
}

TEST(PasswordGenerator, RefusesLengthsWithoutRoomForEveryClass)
{
    testing_support::LogCapture log;
    char buffer[16] = "untouched";
    // Lengths 3, 0 and -4 and a null buffer are each refused with 5, each logs one line, and
    // nothing is written to buffer.
    EXPECT_EQ(Quarnlib_BMCGenPassword(8, 3, buffer), 5u);
    EXPECT_EQ(Quarnlib_BMCGenPassword(8, 0, buffer), 5u);
    EXPECT_EQ(Quarnlib_BMCGenPassword(8, -4, buffer), 5u);
    EXPECT_EQ(Quarnlib_BMCGenPassword(8, 8, nullptr), 5u);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(log.lines().size(), 4u);
}

TEST(PasswordGenerator, NoRandomBytesFails)
{
    // A source that never delivers bytes makes generation fail with 1.
    const FixedRandom failing([](size_t, void *) { return false; });
    testing_support::LogCapture log;
    char buffer[68];
    EXPECT_EQ(Quarnlib_BMCGenPassword(8, 64, buffer), 1u);
    EXPECT_TRUE(log.contains("Failed to generate random bits.")) << log.joined();
}

TEST(PasswordLimits, FollowTheBmcWithinEightToSixtyFour)
{
    // In the cases below, no limits give 8 to 64. A minimum of 5 is raised to 8 and a maximum of
    // 100 is cut to 64. A maximum of 2 stays 2 even though it is below the minimum of 8, and a
    // minimum of 70 stays 70 even though it is above the maximum of 64.
    const struct {
        uint32_t bmcMinimum, bmcMaximum;
        int32_t minimum, maximum;
    } cases[] = {
        {0, 0, 8, 64},    {0, 20, 8, 20},   {0, 22, 8, 22},  {5, 100, 8, 64},
        {12, 16, 12, 16}, {8, 64, 8, 64},   {0, 2, 8, 2},    {70, 0, 70, 64},
    };
    for (const auto &c : cases) {
        const auto limits = quarn::cred::passwordLimits(c.bmcMinimum, c.bmcMaximum);
        EXPECT_EQ(limits.minimum, c.minimum) << c.bmcMinimum << "/" << c.bmcMaximum;
        EXPECT_EQ(limits.maximum, c.maximum) << c.bmcMinimum << "/" << c.bmcMaximum;
    }
}

TEST(VendorSupport, OnlyTheFourServerVendors)
{
    testing_support::LogCapture log;
    // These four ids pass without logging. Id 0 also fails, but only 343 is checked in the log.
    for (const uint32_t vendor : {674u, 47196u, 19046u, 10368u}) {
        EXPECT_TRUE(Quarnlib_IsServerVendorSupported(vendor)) << vendor;
    }
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(Quarnlib_IsServerVendorSupported(0));
    EXPECT_FALSE(Quarnlib_IsServerVendorSupported(343));
    EXPECT_TRUE(log.contains("OEM Server VendorID: 343 Not Supported")) << log.joined();
}
