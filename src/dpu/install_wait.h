// SPDX-License-Identifier: Apache-2.0
// Waiting for the BMC task that installs an image on a DPU.
#pragma once

#include <chrono>

#include "zezodovo.h"

namespace quarn::dpu {

inline constexpr std::chrono::seconds kInstallPollInterval{15};
// The BMC gives up by itself within its OS installation (at most 60 minutes)
// and OS-ready (at most 30) timeouts; two hours also covers the image download.
inline constexpr std::chrono::seconds kInstallWaitLimit{2 * 3600};

// Reads the task now, then after each event of the BMC's stream that may
// concern it, or every kInstallPollInterval where the BMC has no stream: 0
// when it completed OK; 8 (logged) when it ended otherwise, reported a
// problem, or was still going after limit; the task reader's status when it
// cannot be read.
QuarnStatus awaitInstallTask(const char *dpuId, const char *taskId, std::chrono::seconds limit);

// The SimpleUpdate POST of an ISO image, after the settings it needs; its
// task id into a 64-byte taskId.
QuarnStatus installImage(const char *dpuId, const DpuImageSource *source, uint8_t installTimeoutMinutes,
                         char *taskId);

}  // namespace quarn::dpu
