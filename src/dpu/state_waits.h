// SPDX-License-Identifier: Apache-2.0
// Waiting for a DPU's BMC task to end and for its power state, on the BMC's
// event stream where it has one (redfish/event_wait.h).
#pragma once

#include <chrono>

#include "zezodovo.h"

namespace quarn::dpu {

// Where the BMC has no usable stream, the states are read this often.
inline constexpr std::chrono::seconds kWaitPollInterval{2};

// States a task does not leave.
bool isTerminalTaskState(int32_t taskState);

struct TaskReading {
    int32_t taskStatus = -1;
    int32_t taskState = -1;
    char message[QUARN_MESSAGE_SIZE] = {};
};

// Reads the task until it is in a state it does not leave, or reports a
// problem when stopAtProblem: 0, the read's status, or 23 past the limit.
QuarnStatus waitForTask(const char *dpuId, const char *taskId, std::chrono::seconds limit,
                        std::chrono::seconds pollInterval, bool stopAtProblem, TaskReading &reading);

// A task's TaskStatus and TaskState as enum values (-1 when the BMC reports none).
QuarnStatus readTaskStatus(const char *dpuId, const char *taskId, int32_t *taskStatus, int32_t *taskState,
                           char *message);
// A DPU's BootProgress as enum values; 4 where the vendor does not report it.
QuarnStatus readBootProgress(const char *dpuId, LastState *lastState, OemLastState *oemLastState);

}  // namespace quarn::dpu
