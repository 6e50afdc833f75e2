// SPDX-License-Identifier: Apache-2.0
#include "dpu/state_waits.h"

#include <jansson.h>

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "dpu/dpu_path.h"
#include "redfish/event_wait.h"
#include "redfish/reads.h"

namespace quarn::dpu {

// This is consulted only when a waiter passes stopAtProblem, so that a Critical or Warning status
// ends the wait before the task itself ends.
static bool reportsProblem(int32_t taskStatus) { return taskStatus == TaskStatus_Critical || taskStatus == TaskStatus_Warning; }

// The system as one read gives it; "Off" also when its OS reports it halted,
// which a DPU may do while its power stays on.
static StateCheck checkPowerState(const ResourcePath &system, const char *wanted)
{
    // Being a function-local static, the row is built on the first call and shared by every later
    // one.
    static const ReadRow kSystemRead{nullptr, "PowerState: Quarnlib_RedfishInit failed", status::kRedfishInit,
                                     "Failed to read the power state from %s", status::kGetSendFailed, true};
    const Fetched fetched = fetch(__func__, kSystemRead, system);
    if (!fetched) {
        return StateCheck::ReadFailed;
    }
    json_t *json = fetched.payload->json;
    // json_object_get and json_string_value both yield NULL for a missing key, a null object or a
    // non-string value. A body without BootProgress therefore leaves oemLast null instead of
    // failing.
    const char *power = json_string_value(json_object_get(json, "PowerState"));
    const char *oemLast = json_string_value(json_object_get(json_object_get(json, "BootProgress"), "OemLastState"));
    // For example, wanted "Off" with PowerState "On" and OemLastState "OSHalted" counts as
    // reached. Wanted "On" with the same body is not yet reached, because the halted shortcut
    // applies only to "Off".
    const bool reached = (power != nullptr && std::strcmp(power, wanted) == 0) ||
                         (std::strcmp(wanted, "Off") == 0 && oemLast != nullptr && std::strcmp(oemLast, "OSHalted") == 0);
    return reached ? StateCheck::Reached : StateCheck::NotYet;
}

bool isTerminalTaskState(int32_t taskState)
{
    // New, Running, Pending, Starting, Stopping, Suspended and Cancelling all keep a waiter
    // polling.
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

QuarnStatus waitForTask(const char *dpuId, const char *taskId, std::chrono::seconds limit,
                        std::chrono::seconds pollInterval, bool stopAtProblem, TaskReading &reading)
{
    // The lambda stores each read's status here, so when the wait ends on a failed read, that
    // read's own status is returned.
    QuarnStatus readStatus = status::kSuccess;
    const WaitRules rules{std::string("task ") + taskId + " of DPU " + dpuId, {std::string("/") + taskId}, pollInterval,
                          limit};
    const WaitEnd end = waitForState(rules, [&] {
        // reading is overwritten on every poll, so after a timeout it holds the last values the
        // BMC gave.
        readStatus = quarn::dpu::readTaskStatus(dpuId, taskId, &reading.taskStatus, &reading.taskState, reading.message);
        if (readStatus != status::kSuccess) {
            return StateCheck::ReadFailed;
        }
        // With stopAtProblem, a task that is still Running but reports Warning ends the wait as
        // reached, and the result is 0.
        const bool ended = isTerminalTaskState(reading.taskState) || (stopAtProblem && reportsProblem(reading.taskStatus));
        return ended ? StateCheck::Reached : StateCheck::NotYet;
    });
    if (end == WaitEnd::ReadFailed) {
        return readStatus;
    }
    // Any other end is the limit passing.
    return end == WaitEnd::Reached ? status::kSuccess : status::kBmcCommandTimeout;
}

}  // namespace quarn::dpu

QuarnStatus Quarnlib_DpuWaitTask(const char *dpuId, const char *taskId, uint32_t timeoutSeconds, int32_t *taskStatus,
                                 int32_t *taskState, char *message)
{
    QUARN_EXPORTED_CALL();
    // The output pointers are checked before anything is sent to the BMC.
    if (taskStatus == nullptr || taskState == nullptr) {
        return quarn::dpu::missingArgument();
    }
    // dpuId is validated through systemPath even though the task read itself does not use it.
    if (!quarn::dpu::systemPath(dpuId) || !quarn::dpu::validTaskId(taskId)) {
        return quarn::status::kInvalidInput;
    }
    quarn::dpu::TaskReading reading;
    // With stopAtProblem false, a task reporting Critical is still followed until its state is
    // terminal.
    const QuarnStatus result = quarn::dpu::waitForTask(dpuId, taskId, quarn::waitLimit(timeoutSeconds),
                                                       quarn::dpu::kWaitPollInterval, false, reading);
    // The outputs are written on a timeout as well, with the last values read; after a failed read
    // they are left untouched.
    if (result == quarn::status::kSuccess || result == quarn::status::kBmcCommandTimeout) {
        *taskStatus = reading.taskStatus;
        *taskState = reading.taskState;
        // The caller's message is overwritten only when the task gave a non-empty one.
        if (message != nullptr && reading.message[0] != '\0') {
            quarn::copyBounded(message, QUARN_MESSAGE_SIZE, reading.message);
        }
    }
    if (result == quarn::status::kBmcCommandTimeout) {
        QUARN_LOG("Task %s of DPU %s did not end within %u s", taskId, dpuId, timeoutSeconds);
    }
    return result;
}

QuarnStatus Quarnlib_DpuWaitPowerState(const char *dpuId, const char *powerState, uint32_t timeoutSeconds)
{
    QUARN_EXPORTED_CALL();
    if (powerState == nullptr) {
        return quarn::dpu::missingArgument();
    }
    const auto path = quarn::dpu::systemPath(dpuId);
    if (!path) {
        return quarn::status::kInvalidInput;
    }
    const quarn::WaitRules rules{std::string("power state ") + powerState + " of DPU " + dpuId,
                                 {std::string("/") + dpuId},
                                 quarn::dpu::kWaitPollInterval,
                                 quarn::waitLimit(timeoutSeconds)};
    // Each check makes one fresh read of the system.
    switch (quarn::waitForState(rules, [&] { return quarn::dpu::checkPowerState(quarn::ResourcePath(*path), powerState); })) {
    case quarn::WaitEnd::Reached:
        return quarn::status::kSuccess;
    case quarn::WaitEnd::ReadFailed:
        QUARN_LOG("DPU %s: failed to read its power state", dpuId);
        // A failed read is reported as kGetSendFailed, whatever status the fetch itself had.
        return quarn::status::kGetSendFailed;
    case quarn::WaitEnd::TimedOut:
        // A timeout falls through to the log line and the timeout status below.
        break;
    }
    QUARN_LOG("DPU %s did not reach power state %s within %u s", dpuId, powerState, timeoutSeconds);
    return quarn::status::kBmcCommandTimeout;
}
