// SPDX-License-Identifier: Apache-2.0
// Shutting a DPU down and restarting it through its system's reset action.
#include <cstring>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "dpu/dpu_path.h"
#include "dpu/dpu_vendor.h"
#include "redfish/exchange_detail.h"
#include "redfish/write_stages.h"
#include "zezodovo.h"

namespace {

namespace status = quarn::status;


constexpr char kGracefulShutdownBody[] = R"({"ResetType":"GracefulShutdown"})";
constexpr char kForceRestartBody[] = R"({"ResetType":"ForceRestart"})";

}  // namespace

QuarnStatus Quarnlib_DpuShutdown(const char *dpuId, char *taskId)
{
    if (taskId == nullptr) {
        return quarn::dpu::missingArgument();
    }
    const auto path = quarn::dpu::systemPath(dpuId, {"Actions", "#ComputerSystem.Reset"});
    if (!path) {
        return status::kInvalidInput;
    }
    const quarn::redfish_exchange::ExchangeWatch watch;
    const QuarnStatus result = quarn::redfish_write::post(*path, kGracefulShutdownBody, taskId);
    if (result != status::kSuccess) {
        QUARN_LOG_WATCHED(watch, "Failed to post GracefulShutdown. Error: %s", status::text(result));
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
    const auto path = quarn::dpu::systemPath(dpuId, {"Actions", "#ComputerSystem.Reset"});
    if (!path) {
        return status::kInvalidInput;
    }
    const quarn::redfish_exchange::ExchangeWatch watch;
    const QuarnStatus result = quarn::redfish_write::post(*path, kForceRestartBody, taskId);
    if (result != status::kSuccess) {
        QUARN_LOG_WATCHED(watch, "Failed to post ForceRestart. Error: %s", status::text(result));
    }
    return result;
}
