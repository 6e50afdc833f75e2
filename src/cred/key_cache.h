// SPDX-License-Identifier: Apache-2.0
// The kernel's key cache as the library reaches it, and the library's keys.
#pragma once

#include <cstdint>

#include "kovsys.h"
#include "zezodovo.h"

namespace quarn::keycache {

// The library's key names; the values are secrets and are never logged.
inline constexpr char kServicePasswordKey[] = "quarn-kov-bmc-password-data";  // exactly 64 bytes
inline constexpr char kDpuSharedSecretKey[] = "didov-bmc-cred-key";           // at most 32 raw bytes
inline constexpr char kHpeBmcIpv6Key[] = "didov-bmc-link-local-ipv6";         // 135 bytes of text
inline constexpr char kHpeAuthTokenKey[] = "bxesh-rmt-mbihb-jhqv";            // 71 bytes

// The kernel's status for a key that does not exist.
inline constexpr TVK_ReturnStatus kStatusNoSuchKey = 0xBAD0003;

// Each returns the kernel status; a non-zero error number is stored in errno.
TVK_ReturnStatus add(const char *name, const void *value, uint32_t length);
TVK_ReturnStatus remove(const char *name);
// Reads at most valueSize bytes into value; *length receives the value's length.
TVK_ReturnStatus get(const char *name, void *value, uint32_t valueSize, uint32_t *length);

// A password value under a key name, as the library's statuses.
QuarnStatus storePassword(const char *keyName, uint32_t length, const char *value);
// Into memory the caller frees.
QuarnStatus getPassword(const char *keyName, uint32_t bufferSize, char **value, uint32_t *length);
QuarnStatus removePassword(const char *keyName);
// The DPU's shared secret as Base64 text into length bytes (at least 45).
QuarnStatus dpuSharedSecret(char *sharedSecret, int32_t length);

}  // namespace quarn::keycache
