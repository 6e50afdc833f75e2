// SPDX-License-Identifier: Apache-2.0
#include "dpu/install_wait.h"

#include "core/log.h"
#include "core/status_codes.h"
#include "dpu/state_waits.h"

namespace quarn::dpu {

QuarnStatus awaitInstallTask(const char *dpuId, const char *taskId, std::chrono::seconds limit)
{
    TaskReading reading;
    const QuarnStatus result = waitForTask(dpuId, taskId, limit, kInstallPollInterval, true, reading);
    if (result != status::kSuccess && result != status::kBmcCommandTimeout) {
        return result;  // the task could not be read
    }
    if (reading.taskState == TaskState_Completed && reading.taskStatus == TaskStatus_OK) {
        return status::kSuccess;
    }
    // Failed, or still not done when the wait ran out.
    QUARN_LOG("SimpleUpdate() task failed (state=%d, status=%d): %s", reading.taskState, reading.taskStatus,
              reading.message);
    return status::kTaskFailed;
}

}  // namespace quarn::dpu
