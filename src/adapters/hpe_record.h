// SPDX-License-Identifier: Apache-2.0
// HPE's 71-byte credential record, the same in the TPM and in the key cache:
// a 32-byte user name field and a 39-byte password field, NUL-padded.
#pragma once

#include <cstddef>

#include "zezodovo.h"

namespace quarn::vendor::hpe {

inline constexpr size_t kRecordSize = 71;
inline constexpr size_t kUserNameField = 32;
inline constexpr size_t kPasswordField = 39;
// Buffers that hold a whole field and its terminator.
inline constexpr size_t kUserNameSize = kUserNameField + 1;
inline constexpr size_t kPasswordSize = kPasswordField + 1;

// Each field up to its first NUL, or whole, as a terminated text.
void splitRecord(const char *record, char *userName, char *password);

// The record from the TPM, split into its two fields.
QuarnStatus tpmCredentials(char *userName, char *password);
// The whole record from the key cache.
QuarnStatus keyCacheToken(char *record);

}  // namespace quarn::vendor::hpe
