// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "kovsys.h"

TEST(Base64, EncodesStandardAlphabetWithPadding)
{
    // One input byte gives two characters and "==", two give three and "=", three give four with
    // no padding; three bytes 0xFB 0xFF 0x00 give "+/8A", using both '+' and '/' and a zero byte.
    const struct {
        std::string source;
        const char *encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const auto &c : cases) {
        char out[32];
        // Preset to 99 so the test sees it overwritten, including with 0 for empty input.
        size_t length = 99;
        ASSERT_TRUE(Kovsys_Base64Encode(c.source.data(), c.source.size(), out, sizeof out, &length)) << c.encoded;
        EXPECT_STREQ(out, c.encoded);
        EXPECT_EQ(length, std::string(c.encoded).size());
    }
}

TEST(Base64, DestinationMustHoldTheEncodingAndItsNul)
{
    const unsigned char secret[32] = {1, 2, 3};
    char out[64];
    size_t length = 0;
    // 32 bytes make 11 groups, 44 characters; with the NUL 45 bytes are needed, so 44 is refused.
    EXPECT_FALSE(Kovsys_Base64Encode(secret, sizeof secret, out, 44, &length));
    ASSERT_TRUE(Kovsys_Base64Encode(secret, sizeof secret, out, 45, &length));
    EXPECT_EQ(length, 44u);
    EXPECT_EQ(out[44], '\0');
}

TEST(RandomSource, FillsTheWholeBufferWithFreshBytes)
{
    unsigned char first[68] = {};
    unsigned char second[68] = {};
    ASSERT_TRUE(Kovsys_RandomBytes(sizeof first, first));
    ASSERT_TRUE(Kovsys_RandomBytes(sizeof second, second));
    // Two draws must differ, and the last 8 bytes must not all be zero, showing the buffer is
    // filled to its end.
    EXPECT_NE(std::string(first, first + sizeof first), std::string(second, second + sizeof second));
    EXPECT_NE(std::string(first + 60, first + 68), std::string(8, '\0'));
}
