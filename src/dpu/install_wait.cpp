// SPDX-License-Identifier: Apache-2.0
#include "dpu/install_wait.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/status_codes.h"

namespace quarn::dpu {
namespace {

// States a task does not leave; only Completed may mean success.
bool isTerminal(int32_t taskState)
{
    switch (taskState) {
    case TaskState_Completed:
    case TaskState_Killed:
    case TaskState_Cancelled:
    case TaskState_Exception:
    case TaskState_Interrupted:
        return true;
    default:
        return false;
    }
}

}  // namespace

QuarnStatus awaitInstallTask(const char *dpuId, const char *taskId, int maxPolls)
{
    int32_t taskStatus = -1;
    int32_t taskState = -1;
    char message[256] = {};
    for (int poll = 0; poll < maxPolls; ++poll) {
        clock::sleepFor(kInstallPollInterval);
        const QuarnStatus result = Quarnlib_GetDpuTaskStatus(dpuId, taskId, &taskStatus, &taskState, message);
        if (result != status::kSuccess) {
            return result;
        }
        if (taskState == TaskState_Completed && taskStatus == TaskStatus_OK) {
            return status::kSuccess;
        }
        if (isTerminal(taskState) || taskStatus == TaskStatus_Critical || taskStatus == TaskStatus_Warning) {
            break;
        }
    }
    // Failed, or still not done when the wait ran out.
    QUARN_LOG("SimpleUpdate() task failed (state=%d, status=%d): %s", taskState, taskStatus, message);
    return status::kTaskFailed;
}

}  // namespace quarn::dpu
