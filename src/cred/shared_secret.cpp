// SPDX-License-Identifier: Apache-2.0
// The DPU's shared secret, handed to the DPU initialisations as Base64 text.
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/secrets.h"
#include "core/status_codes.h"
#include "cred/key_cache.h"
#include "kovsys.h"
#include "zezodovo.h"

namespace {

constexpr uint32_t kLongestSecret = 32;
// Base64 of 32 bytes is 44 characters, and its NUL.
constexpr int32_t kEncodedSize = 45;

}  // namespace

QuarnStatus quarn::keycache::dpuSharedSecret(char *sharedSecret, int32_t length)
{
    // The caller's buffer must hold the full encoding: 32 bytes become 44 Base64 characters and a
    // NUL, 45 in all.
    if (length < kEncodedSize) {
        QUARN_LOG("Shared Secret buffer Length is too small, minimum:%d", kEncodedSize);
        return quarn::status::kInvalidInput;
    }
    quarn::SecretBuffer<kLongestSecret> secret;
    uint32_t secretLength = 0;
    if (const TVK_ReturnStatus status =
            quarn::keycache::get(quarn::keycache::kDpuSharedSecretKey, secret.data(), secret.size(), &secretLength);
        status != TVK_OK) {
        QUARN_LOG("Failed to get shared secret from ZAZevoro KeyCache: %s\n", TVK_ReturnStatusToString(status));
        return quarn::status::kFailed;
    }
    size_t encodedLength = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(secret.data());
    // The read length is clamped to 32 in case the kernel reports more than it wrote. The encoder
    // is limited to 45 bytes of output, however large the caller's length.
    const bool encoded = Kovsys_Base64Encode(bytes, std::min(secretLength, kLongestSecret), sharedSecret,
                                             static_cast<size_t>(kEncodedSize), &encodedLength);
    if (!encoded) {
        QUARN_LOG("Failed to decode binary shared secret into base64");
        return quarn::status::kFailed;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_DpuGetSharedSecret(char *sharedSecret, int32_t length)
{
    QUARN_EXPORTED_CALL();
    return quarn::keycache::dpuSharedSecret(sharedSecret, length);
}
