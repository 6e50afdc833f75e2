// SPDX-License-Identifier: Apache-2.0
// The service account's password: the BMC's limits and the generator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zezodovo.h"

namespace quarn::cred {

// The generator's lengths from the BMC's MinPasswordLength and
// MaxPasswordLength (0 when the BMC does not report one).
struct PasswordLimits {
    int32_t minimum;
    int32_t maximum;
};
PasswordLimits passwordLimits(uint32_t bmcMinimum, uint32_t bmcMaximum);

// A random password of maxLength characters, each class at least once.
QuarnStatus generatePassword(int32_t minLength, int32_t maxLength, char *password);
// A new password within the BMC's limits, in memory the caller frees.
QuarnStatus newServicePassword(char **password);

// Test seam: while set, the generator draws its bytes from this source
// instead of the platform's. NULL restores the platform's.
using RandomSource = bool (*)(size_t count, void *buffer);
void setRandomSourceForTesting(RandomSource source);

}  // namespace quarn::cred
