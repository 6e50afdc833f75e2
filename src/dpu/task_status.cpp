// SPDX-License-Identifier: Apache-2.0
// Following a DPU's BMC task, and where a shutdown stands.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/log.h"
#include "core/status_codes.h"
#include "dpu/dpu_path.h"
#include "dpu/dpu_vendor.h"
#include "dpu/state_waits.h"
#include "redfish/writes.h"
#include "zezodovo.h"

namespace {

namespace status = quarn::status;

// The message buffer of a shutdown status holds at least 511 bytes.
constexpr size_t kShutdownMessageSize = 511;

// Names of TaskState values, for the shutdown message.
const char *taskStateName(int32_t state)
{
    // Each name's position is taken as its TaskState value, so the order must follow the enum's
    // numbering.
    static const char *const kNames[] = {"Completed", "New",       "Running",     "Pending",
                                         "Killed",    "Cancelled", "Cancelling",  "Exception",
                                         "Interrupted", "Starting", "Stopping",   "Suspended"};
    // -1, which is what readTaskStatus reports when there is no state, and any other out-of-range
    // value print as "Unknown".
    return state >= 0 && state < static_cast<int32_t>(std::size(kNames)) ? kNames[state] : "Unknown";
}

int32_t valueOrUnknown(const char *text, int32_t (*lookup)(const char *))
{
    // Empty text maps to -1 without a lookup. The text must be non-null, which holds for the
    // zeroed buffers in readTaskStatus.
    return text[0] == '\0' ? -1 : lookup(text);
}

// Without a BMC task the DPU's own account of its OS tells how far it got.
QuarnStatus shutdownByBootProgress(const char *dpuId, int32_t *shutdownState, char *message)
{
    LastState lastState = LastState_Unknown;
    OemLastState oemLastState = OemLastState_Unknown;
    const QuarnStatus result = quarn::dpu::readBootProgress(dpuId, &lastState, &oemLastState);
    // On a failed read the state is FAILED, the message is left as it was, and the read's status
    // is returned.
    if (result != status::kSuccess) {
        *shutdownState = QUARN_DPU_SHUTDOWN_FAILED;
        QUARN_LOG("Failed to get shutdown status for DPU:%s ret status:%d\n", dpuId, QUARN_DPU_SHUTDOWN_FAILED);
        return result;
    }
    // The message is written before the state is classified and is cut to 511 bytes including the
    // terminator.
    std::snprintf(message, kShutdownMessageSize, "LastState:%s OemLastState:%s", LastStateEnumToStr(lastState),
                  OemLastStateEnumToStr(oemLastState));
    switch (oemLastState) {
    case OemLastState_OSHalted:
        *shutdownState = QUARN_DPU_SHUTDOWN_DONE;
        break;
    case OemLastState_OSHalting:
        *shutdownState = QUARN_DPU_SHUTDOWN_IN_PROGRESS;
        break;
    // When there is no OEM state, a LastState of OSBootStarted counts as a failed shutdown; any
    // other LastState counts as unrecognised.
    case OemLastState_Unknown:
        *shutdownState =
            lastState == LastState_OSBootStarted ? QUARN_DPU_SHUTDOWN_FAILED : QUARN_DPU_SHUTDOWN_UNRECOGNISED;
        break;
    default:
        *shutdownState = QUARN_DPU_SHUTDOWN_UNRECOGNISED;
        break;
    }
    return status::kSuccess;
}

QuarnStatus shutdownByTask(const char *dpuId, const char *taskId, int32_t *shutdownState, char *message)
{
    int32_t taskStatus = -1;
    int32_t taskState = -1;
    // The buffer is zeroed, so Msg prints empty when the vendor's read does not fill it.
    char taskMessage[256] = {};
    const QuarnStatus result = quarn::dpu::readTaskStatus(dpuId, taskId, &taskStatus, &taskState, taskMessage);
    if (result != status::kSuccess) {
        *shutdownState = QUARN_DPU_SHUTDOWN_FAILED;
        QUARN_LOG("Failed to get TaskStatus Tid:%s DPU:%s ret status:%d \n", taskId, dpuId,
                  QUARN_DPU_SHUTDOWN_FAILED);
        return result;
    }
    std::snprintf(message, kShutdownMessageSize, "TaskState:%s Msg:%s", taskStateName(taskState), taskMessage);
    // Only Completed is final here: with status OK it is DONE, and with any other status (Warning,
    // Critical or none) it is FAILED. Every other state, including Killed or Exception, is
    // reported as in progress.
    if (taskState == TaskState_Completed) {
        *shutdownState = taskStatus == TaskStatus_OK ? QUARN_DPU_SHUTDOWN_DONE : QUARN_DPU_SHUTDOWN_FAILED;
    } else {
        *shutdownState = QUARN_DPU_SHUTDOWN_IN_PROGRESS;
    }
    return status::kSuccess;
}

}  // namespace

// Only the task Id is used; the DPU Id is accepted but ignored.
QuarnStatus quarn::dpu::readTaskStatus(const char * /*dpuId*/, const char *taskId, int32_t *taskStatus,
                                       int32_t *taskState, char *message)
{
    if (taskStatus == nullptr || taskState == nullptr) {
        return quarn::dpu::missingArgument();
    }
    if (!quarn::dpu::validTaskId(taskId)) {
        return status::kInvalidInput;
    }
    char statusText[64] = {};
    char stateText[64] = {};
    char scratch[256] = {};
    QuarnStatus result;
    // Only the task-or-job read fills a message. When the caller passes none, it writes into
    // scratch instead, so message may be null.
    if (quarn::dpu::currentVendor().taskFallsBackToJobService) {
        result =
            quarn::redfish_task::readTaskOrJobStatus(taskId, statusText, stateText, message != nullptr ? message : scratch);
    } else {
        result = quarn::redfish_task::readTaskStatus(taskId, statusText, stateText);
    }
    // Whatever the underlying read returned, the caller sees kGetSendFailed and the outputs are
    // left unset.
    if (result != status::kSuccess) {
        QUARN_LOG("Failed to get DPU TaskStatus. Error:%s", status::text(status::kGetSendFailed));
        return status::kGetSendFailed;
    }
    *taskStatus = valueOrUnknown(statusText, TaskStatusStrToEnum);
    *taskState = valueOrUnknown(stateText, TaskStateStrToEnum);
    return status::kSuccess;
}

QuarnStatus Quarnlib_GetDpuTaskStatus(const char *dpuId, const char *taskId, int32_t *taskStatus,
                                      int32_t *taskState, char *message)
{
    QUARN_EXPORTED_CALL();
    return quarn::dpu::readTaskStatus(dpuId, taskId, taskStatus, taskState, message);
}

QuarnStatus Quarnlib_GetDpuShutdownStatus(const char *dpuId, const char *taskId, int32_t *shutdownState,
                                          char *message)
{
    QUARN_EXPORTED_CALL();
    // The message is required because both shutdown paths write it on success.
    if (shutdownState == nullptr || message == nullptr) {
        return quarn::dpu::missingArgument();
    }
    if (!quarn::dpu::systemPath(dpuId) || !quarn::dpu::validTaskId(taskId)) {
        return status::kInvalidInput;
    }
    // This Id is the one Quarnlib_DpuShutdown hands back when the BMC answered without a task, so
    // there is no task to read and the DPU's boot progress is used instead.
    if (std::strcmp(taskId, QUARN_INTERNAL_TASK_ID) == 0) {
        return shutdownByBootProgress(dpuId, shutdownState, message);
    }
    return shutdownByTask(dpuId, taskId, shutdownState, message);
}
