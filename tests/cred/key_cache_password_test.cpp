// SPDX-License-Identifier: Apache-2.0
// The password and shared-secret operations on the real kernel keyring.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cred/key_cache.h"
#include "kovsys.h"
#include "platform/private_keyring.h"
#include "support/log_capture.h"
#include "zezodovo.h"

namespace {

using KeyCachePassword = testing_support::PrivateKeyringTest;
using testing_support::LogCapture;

// This is the same text as kServicePasswordKey, which the KeyNames test below checks.
const char kKey[] = "quarn-kov-bmc-password-data";

struct Fetched {
    QuarnStatus status;
    std::string value;
    // length holds whatever the call wrote, or the 0xFFFF that fetch starts it at if the call left
    // it alone.
    uint32_t length;
};

// The value is copied up to its first NUL, then the library's buffer is released with std::free.
// The 0xFFFF start value shows whether the call wrote length, which the missing-key test checks.
Fetched fetch(const char *key, uint32_t size = 64)
{
    char *value = nullptr;
    uint32_t length = 0xFFFF;
    Fetched fetched{Quarnlib_BMCKeyCacheGetPassword(key, size, &value, &length), {}, length};
    if (value != nullptr) {
        fetched.value = value;
        std::free(value);
    }
    return fetched;
}

void storeSecret(const std::string &bytes)
{
    // This stores raw bytes under the shared-secret key name the library reads. ASSERT_EQ inside a
    // void helper ends only the helper, not the calling test.
    ASSERT_EQ(TVK_KeyCacheAdd("didov-bmc-cred-key", "UndefinedKeyName", nullptr, "", bytes.data(),
                              static_cast<uint32_t>(bytes.size()))
                  .status,
              TVK_OK);
}

}  // namespace

TEST(KeyNames, AreTheLibrarysFourKeys)
{
    EXPECT_STREQ(quarn::keycache::kServicePasswordKey, "quarn-kov-bmc-password-data");
    EXPECT_STREQ(quarn::keycache::kDpuSharedSecretKey, "didov-bmc-cred-key");
    EXPECT_STREQ(quarn::keycache::kHpeBmcIpv6Key, "didov-bmc-link-local-ipv6");
    EXPECT_STREQ(quarn::keycache::kHpeAuthTokenKey, "bxesh-rmt-mbihb-jhqv");
}

TEST_F(KeyCachePassword, StoredSixtyFourCharactersComeBackTerminated)
{
    // The buffer holds 64 characters and the terminator, with room to spare.
    char password[68];
    ASSERT_EQ(Quarnlib_BMCGenPassword(8, 64, password), 0u);
    // The log is captured only after generation, so the empty-log check at the end covers the
    // store and the fetch alone.
    LogCapture log;
    // No old key: the removal's "no such key" is accepted.
    ASSERT_EQ(Quarnlib_BMCKeyCacheStorePassword(kKey, 64, password), 0u);
    const Fetched fetched = fetch(kKey);
    EXPECT_EQ(fetched.status, 0u);
    EXPECT_EQ(fetched.length, 64u);
    EXPECT_EQ(fetched.value, std::string(password));

    // A shorter value replaces the stored one entirely, so the fetch sees "other" and not a prefix
    // of the old password.
    ASSERT_EQ(Quarnlib_BMCKeyCacheStorePassword(kKey, 5, "other"), 0u);
    EXPECT_EQ(fetch(kKey).value, "other");
    EXPECT_TRUE(log.lines().empty()) << log.joined();
}

TEST_F(KeyCachePassword, CopyStopsAtTheFirstNulButReportsTheLength)
{
    // The stored value is seven bytes with a NUL at index 3.
    ASSERT_EQ(Quarnlib_BMCKeyCacheStorePassword(kKey, 7, std::string("abc\0def", 7).data()), 0u);
    const Fetched fetched = fetch(kKey);
    EXPECT_EQ(fetched.status, 0u);
    EXPECT_EQ(fetched.value, "abc");
    EXPECT_EQ(fetched.length, 7u);
}

TEST_F(KeyCachePassword, MissingKeyIsNotFoundForFetchAndRemove)
{
    LogCapture log;
    const Fetched fetched = fetch(kKey);
    EXPECT_EQ(fetched.status, 2u);
    // A fetch of a missing key returns 2 and never writes length.
    EXPECT_EQ(fetched.length, 0xFFFFu);
    EXPECT_EQ(Quarnlib_BMCKeyCacheRemovePassword(kKey), 2u);
    EXPECT_TRUE(log.contains("Failed to retrieve password from key cache: Not found\n")) << log.joined();
    EXPECT_TRUE(log.contains("Failed to remove password from key cache: Not found\n")) << log.joined();

    // After a store and a remove, the key is missing again.
    ASSERT_EQ(Quarnlib_BMCKeyCacheStorePassword(kKey, 3, "abc"), 0u);
    EXPECT_EQ(Quarnlib_BMCKeyCacheRemovePassword(kKey), 0u);
    EXPECT_EQ(fetch(kKey).status, 2u);
}

TEST_F(KeyCachePassword, OversizedFetchIsRefusedAndSecretsStayOutOfTheLog)
{
    // The secret is 7 + 57 = 64 characters, the largest size the fetch accepts.
    const std::string secret = "S3cr3t-" + std::string(57, 'q');
    ASSERT_EQ(Quarnlib_BMCKeyCacheStorePassword(kKey, 64, secret.c_str()), 0u);
    LogCapture log;
    // A size of 65 exceeds that limit and is refused with 5.
    EXPECT_EQ(fetch(kKey, 65).status, 5u);
    // A buffer smaller than the value fails in the kernel, and says so without the value.
    EXPECT_EQ(fetch(kKey, 16).status, 1u);
    // Exactly one log line is written for each failed fetch, and neither line contains the value.
    EXPECT_EQ(log.lines().size(), 2u) << log.joined();
    EXPECT_FALSE(log.contains("S3cr3t")) << log.joined();
}

TEST_F(KeyCachePassword, SharedSecretIsBase64OfTheRawBytes)
{
    std::string secret(32, '\0');
    for (size_t i = 0; i < secret.size(); ++i) {
        // The bytes run from 0xF0 through 0xFF and then wrap to 0x00 through 0x0F, since 0xF0 + 31
        // truncates to 0x0F in a char.
        secret[i] = static_cast<char>(0xF0 + i);
    }
    storeSecret(secret);
    char encoded[64];
    std::memset(encoded, '#', sizeof encoded);
    // 32 bytes encode to 44 characters, so a size of 45 leaves exactly room for the terminator.
    // The '#' still at encoded[45] shows nothing was written past the given size.
    ASSERT_EQ(Quarnlib_DpuGetSharedSecret(encoded, 45), 0u);
    EXPECT_STREQ(encoded, "8PHy8/T19vf4+fr7/P3+/wABAgMEBQYHCAkKCwwNDg8=");
    EXPECT_EQ(encoded[45], '#');

    storeSecret(std::string("\x00\x01\x02\x03", 4));
    // Four bytes encode to eight characters, two of them padding.
    ASSERT_EQ(Quarnlib_DpuGetSharedSecret(encoded, 64), 0u);
    EXPECT_STREQ(encoded, "AAECAw==");
}

TEST_F(KeyCachePassword, SharedSecretNeedsRoomAndAKey)
{
    LogCapture log;
    char encoded[45] = "untouched";
    // Refused before the key cache is asked: no key exists here.
    EXPECT_EQ(Quarnlib_DpuGetSharedSecret(encoded, 44), 5u);
    EXPECT_TRUE(log.contains("Shared Secret buffer Length is too small, minimum:45")) << log.joined();
    EXPECT_FALSE(log.contains("KeyCache")) << log.joined();

    // The size is accepted here, but no key exists, so the call gives 1 and logs Not found.
    EXPECT_EQ(Quarnlib_DpuGetSharedSecret(encoded, 45), 1u);
    EXPECT_TRUE(log.contains("Failed to get shared secret from ZAZevoro KeyCache: Not found\n")) << log.joined();

    // A 33-byte secret also fails with 1, and the buffer keeps its earlier text.
    storeSecret(std::string(33, 'x'));
    EXPECT_EQ(Quarnlib_DpuGetSharedSecret(encoded, 45), 1u);
    EXPECT_STREQ(encoded, "untouched");
}
