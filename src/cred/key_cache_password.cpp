// SPDX-License-Identifier: Apache-2.0
// The service account's password in the kernel key cache. Values are secrets:
// only key names and statuses reach the log.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/secrets.h"
#include "core/status_codes.h"
#include "cred/key_cache.h"
#include "zezodovo.h"

namespace {

// The largest value the fetch reads: the service password's length.
constexpr uint32_t kLongestValue = 64;

// Only the kernel's no-such-key status becomes kNotFound, so callers can treat a missing key apart
// from other failures.
QuarnStatus statusOf(TVK_ReturnStatus kernelStatus)
{
    return kernelStatus == quarn::keycache::kStatusNoSuchKey ? quarn::status::kNotFound : quarn::status::kFailed;
}

}  // namespace

// The key is replaced by removing it and then adding it. If the add fails after the remove, no
// value is left under the name.
QuarnStatus quarn::keycache::storePassword(const char *keyName, uint32_t length, const char *value)
{
    // No old key is as good as a removed one.
    const TVK_ReturnStatus removed = quarn::keycache::remove(keyName);
    // A missing old key counts as removed. Any other status stops before the add.
    if (removed != TVK_OK && removed != quarn::keycache::kStatusNoSuchKey) {
        QUARN_LOG("Failed to remove old. password key.");
        return quarn::status::kFailed;
    }
    if (const TVK_ReturnStatus status = quarn::keycache::add(keyName, value, length); status != TVK_OK) {
        QUARN_LOG("Failed to store password in key cache: %s\n", TVK_ReturnStatusToString(status));
        return quarn::status::kFailed;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_BMCKeyCacheStorePassword(const char *keyName, uint32_t length, const char *value)
{
    QUARN_EXPORTED_CALL();
    return quarn::keycache::storePassword(keyName, length, value);
}

QuarnStatus quarn::keycache::getPassword(const char *keyName, uint32_t bufferSize, char **value, uint32_t *length)
{
    // The value is read into a 64-byte buffer: a larger size would let the kernel overrun it.
    if (bufferSize > kLongestValue) {
        QUARN_LOG("Key cache value buffer size %u is above the maximum %u.\n", bufferSize, kLongestValue);
        return quarn::status::kInvalidInput;
    }
    // The secret buffer is 64 bytes, so the size check above keeps the kernel's write inside it.
    quarn::SecretBuffer<kLongestValue> stored;
    uint32_t storedLength = 0;
    if (const TVK_ReturnStatus status = quarn::keycache::get(keyName, stored.data(), bufferSize, &storedLength);
        status != TVK_OK) {
        QUARN_LOG("Failed to retrieve password from key cache: %s\n", TVK_ReturnStatusToString(status));
        // A missing key gives kNotFound and leaves *value and *length untouched.
        return statusOf(status);
    }
    // The kernel reports the value's full length, which can exceed what was read, so the length is
    // clamped to bufferSize.
    storedLength = std::min(storedLength, bufferSize);
    // calloc zeroes the extra byte, so the copy is always NUL-terminated.
    char *copy = static_cast<char *>(std::calloc(storedLength + 1, 1));
    if (copy == nullptr) {
        QUARN_LOG("Failed to allocate memory for stored password.\n");
        return quarn::status::kNoMemory;
    }
    // Only the bytes before the first NUL are copied, but *length keeps the clamped length. For
    // "abc" padded to 64, the copy holds "abc" and *length is 64.
    std::memcpy(copy, stored.data(), strnlen(stored.data(), storedLength));
    *value = copy;
    *length = storedLength;
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_BMCKeyCacheGetPassword(const char *keyName, uint32_t bufferSize, char **value, uint32_t *length)
{
    QUARN_EXPORTED_CALL();
    return quarn::keycache::getPassword(keyName, bufferSize, value, length);
}

QuarnStatus quarn::keycache::removePassword(const char *keyName)
{
    // A missing key gives kNotFound through statusOf, so callers can accept a key that was never
    // stored.
    if (const TVK_ReturnStatus status = quarn::keycache::remove(keyName); status != TVK_OK) {
        QUARN_LOG("Failed to remove password from key cache: %s\n", TVK_ReturnStatusToString(status));
        return statusOf(status);
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_BMCKeyCacheRemovePassword(const char *keyName)
{
    QUARN_EXPORTED_CALL();
    return quarn::keycache::removePassword(keyName);
}
