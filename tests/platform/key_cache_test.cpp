// SPDX-License-Identifier: Apache-2.0
// The stand-in's key cache on the real kernel keyring.
#include <cerrno>
#include <string>
#include <vector>

#include "kovsys.h"
#include "platform/private_keyring.h"

namespace {

using KeyCache = testing_support::PrivateKeyringTest;

// The vector shrinks to the reported length on success and to empty on any failure, so a failed
// read never looks like a value; the type and extra attributes are read but dropped.
std::vector<unsigned char> get(const char *name, uint32_t size, TVK_SyscallResult &result)
{
    std::vector<unsigned char> value(size);
    char typeAttr[TVK_KEYCACHE_ATTR_TYPE_SIZE] = {};
    char extraAttr[TVK_KEYCACHE_ATTR_EXTRA_SIZE] = {};
    uint32_t length = 0;
    result = TVK_KeyCacheGet(name, typeAttr, extraAttr, value.data(), size, &length);
    value.resize(result.status == TVK_OK ? length : 0);
    return value;
}

TVK_SyscallResult add(const char *name, const std::vector<unsigned char> &value)
{
    // The size is narrowed to uint32_t; the values in these tests are at most 65 bytes.
    return TVK_KeyCacheAdd(name, "UndefinedKeyName", nullptr, "", value.data(), static_cast<uint32_t>(value.size()));
}

}  // namespace

TEST_F(KeyCache, KeepsBinaryValuesExactlyAndReplacesThem)
{
    // Zero bytes in the middle and at the start, plus high bytes, show the value is kept as raw
    // bytes and not as a C string.
    const std::vector<unsigned char> binary = {0x00, 0xFF, 0x41, 0x00, 0x0A, 0x80};
    ASSERT_EQ(add("binary-key", binary).status, TVK_OK);
    TVK_SyscallResult result;
    EXPECT_EQ(get("binary-key", 64, result), binary);
    EXPECT_EQ(result.status, TVK_OK);

    // Adding under the same name again replaces the value; 64 bytes fills the 64-byte read buffer
    // exactly.
    const std::vector<unsigned char> longest(64, 'x');
    ASSERT_EQ(add("binary-key", longest).status, TVK_OK);
    EXPECT_EQ(get("binary-key", 64, result), longest);
}

TEST_F(KeyCache, MissingKeyIsNotFoundWithItsErrno)
{
    TVK_SyscallResult result;
    get("never-stored", 64, result);
    // The missing key is reported with the errno negated in error, and get and remove give the
    // same status for it.
    EXPECT_EQ(result.status, 0xBAD0003u);
    EXPECT_EQ(result.error, -ENOKEY);
    EXPECT_EQ(TVK_KeyCacheRemove("never-stored").status, 0xBAD0003u);

    ASSERT_EQ(add("short-lived", {1, 2, 3}).status, TVK_OK);
    // A removed key reads as missing again, and a second remove fails the same way.
    EXPECT_EQ(TVK_KeyCacheRemove("short-lived").status, TVK_OK);
    get("short-lived", 64, result);
    EXPECT_EQ(result.status, 0xBAD0003u);
    EXPECT_EQ(TVK_KeyCacheRemove("short-lived").status, 0xBAD0003u);
}

TEST_F(KeyCache, ValueLongerThanTheBufferIsRefused)
{
    // One byte over the 64-byte buffer is refused rather than cut short; with 65 bytes of room the
    // same key reads fine.
    ASSERT_EQ(add("long-value", std::vector<unsigned char>(65, 'y')).status, TVK_OK);
    TVK_SyscallResult result;
    get("long-value", 64, result);
    EXPECT_EQ(result.status, TVK_LIMIT_EXCEEDED);
    get("long-value", 65, result);
    EXPECT_EQ(result.status, TVK_OK);
}

TEST_F(KeyCache, NewSessionKeyringSeesNoEarlierKeys)
{
    ASSERT_EQ(add("left-behind", {9}).status, TVK_OK);
    // Joining a new session keyring mid-test hides the key added to the previous one.
    ASSERT_GE(keyctl_join_session_keyring(nullptr), 0);
    TVK_SyscallResult result;
    get("left-behind", 64, result);
    EXPECT_EQ(result.status, 0xBAD0003u);
}
