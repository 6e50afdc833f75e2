// SPDX-License-Identifier: Apache-2.0
// Shutting a DPU down and restarting it through its system's reset action.
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "dpu/dpu_path.h"
#include "dpu/dpu_vendor.h"
#include "redfish/exchange_detail.h"
#include "redfish/writes.h"
#include "zezodovo.h"

namespace {

namespace status = quarn::status;

// A reset the DPU's system is asked for, and how its failure is told.
struct Reset {
    const char *body;
    const char *failure;  // "%s": the status's text
};
constexpr Reset kGracefulShutdown{R"({"ResetType":"GracefulShutdown"})", "Failed to post GracefulShutdown. Error: %s"};
constexpr Reset kForceRestart{R"({"ResetType":"ForceRestart"})", "Failed to post ForceRestart. Error: %s"};

// POSTs the reset action of the DPU's system; the answer's Id, if any, into taskId.
QuarnStatus postReset(const char *caller, const char *dpuId, const Reset &reset, char *taskId)
{
    const auto path = quarn::dpu::systemPath(dpuId, {"Actions", "#ComputerSystem.Reset"});
    if (!path) {
        return status::kInvalidInput;
    }
    const quarn::redfish_write::Completion posted = quarn::redfish_write::post(*path, reset.body, taskId);
    if (posted.status != status::kSuccess) {
        quarn::log::writeWithDetail(caller, __LINE__, posted.exchange.failureDetail(), reset.failure,
                                    status::text(posted.status));
    }
    return posted.status;
}

}  // namespace

QuarnStatus Quarnlib_DpuShutdown(const char *dpuId, char *taskId)
{
    QUARN_EXPORTED_CALL();
    if (taskId == nullptr) {
        return quarn::dpu::missingArgument();
    }
    const QuarnStatus result = postReset(__func__, dpuId, kGracefulShutdown, taskId);
    if (result != status::kSuccess) {
        return result;
    }
    // The POST writes the buffer only when the BMC answered with a body.
    if (taskId[0] != '\0') {
        return status::kSuccess;
    }
    if (!quarn::dpu::currentVendor().shutdownWithoutTask) {
        return status::kFailed;
    }
    std::memset(taskId, 0, QUARN_NAME_SIZE);
    quarn::copyBounded(taskId, QUARN_NAME_SIZE, QUARN_INTERNAL_TASK_ID);
    return status::kSuccess;
}

QuarnStatus Quarnlib_DpuReboot(const char *dpuId, char *taskId)
{
    QUARN_EXPORTED_CALL();
    return postReset(__func__, dpuId, kForceRestart, taskId);
}
