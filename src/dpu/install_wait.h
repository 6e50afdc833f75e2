// SPDX-License-Identifier: Apache-2.0
// Waiting for the BMC task that installs an image on a DPU.
#pragma once

#include <chrono>

#include "zezodovo.h"

namespace quarn::dpu {

inline constexpr std::chrono::seconds kInstallPollInterval{15};
// The BMC gives up by itself within its OS installation (at most 60 minutes)
// and OS-ready (at most 30) timeouts; two hours also covers the image download.
inline constexpr std::chrono::hours kInstallWaitLimit{2};
inline constexpr int kInstallMaxPolls = static_cast<int>(kInstallWaitLimit / kInstallPollInterval);

// Polls the task every kInstallPollInterval: 0 when it completed OK; 8
// (logged) when it ended otherwise, reported a problem, or was still going
// after maxPolls polls; the task reader's status when it cannot be read.
QuarnStatus awaitInstallTask(const char *dpuId, const char *taskId, int maxPolls);

}  // namespace quarn::dpu
