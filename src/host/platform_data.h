// SPDX-License-Identifier: Apache-2.0
// Data the host platform holds for the library: a TPM NV index, a shell
// command's first output line and the DPU's serial number.
#pragma once

#include <cstdint>

#include "zezodovo.h"

namespace quarn::kix {

QuarnStatus tpmNvIndex(int32_t nvIndex, char *data, uint64_t dataSize);
QuarnStatus systemData(const char *command, char *output, int32_t length);
// Into 64 bytes; kUnspecifiedSerial when the platform leaves it unspecified.
QuarnStatus dpuSerialNumber(char *serialNumber);

}  // namespace quarn::kix
