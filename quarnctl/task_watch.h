// SPDX-License-Identifier: Apache-2.0
// What a long wait shows beside the library's own answers: a task's percent
// and latest message, and the system's power and boot state.
#pragma once

#include <string>

namespace quarnctl {

struct TaskDetails {
    int percent = -1;           // PercentComplete; -1 when not reported
    std::string latestMessage;  // the last of Messages (or a job's Message)
};

// The task service's task, else the job service's job; empty when neither reads.
TaskDetails readTaskDetails(const std::string &taskId);

struct SystemState {
    bool read = false;
    std::string powerState;
    std::string lastState;
    std::string oemLastState;
    bool offersSecureBoot = false;  // Redfish makes the SecureBoot resource optional
    bool down() const { return powerState == "Off" || oemLastState == "OSHalted"; }
    std::string describe() const;
};

SystemState readSystemState(const std::string &systemId);

}  // namespace quarnctl
