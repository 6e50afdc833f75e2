// SPDX-License-Identifier: Apache-2.0
// DPU settings the image installation changes first.
#pragma once

#include <cstdint>

#include "zezodovo.h"

namespace quarn::dpu {

QuarnStatus setDpuTrust(const char *dpuId, bool trust, int32_t osInstallTimeoutMinutes);
QuarnStatus setOsReadyTimeout(const char *dpuId, uint8_t timeoutMinutes);

}  // namespace quarn::dpu
