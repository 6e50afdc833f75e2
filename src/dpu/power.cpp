// Shutting a DPU down and restarting it through its system's reset action.
#include <cstring>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "dpu/dpu_path.h"
#include "dpu/dpu_vendor.h"
#include "zezodovo.h"

namespace {

namespace status = quarn::status;

constexpr char kResetAction[] = "/Actions/#ComputerSystem.Reset";
constexpr char kGracefulShutdownBody[] = R"({"ResetType":"GracefulShutdown"})";
constexpr char kForceRestartBody[] = R"({"ResetType":"ForceRestart"})";
constexpr size_t kTaskIdSize = 64;

}  // namespace

QuarnStatus Quarnlib_DpuShutdown(const char *dpuId, char *taskId)
{
    if (taskId == nullptr) {
        return quarn::dpu::missingArgument();
    }
    const std::optional<std::string> path = quarn::dpu::systemPath(dpuId, kResetAction);
    if (!path) {
        return status::kInvalidInput;
    }
    const QuarnStatus result = Quarnlib_RedfishPost(path->c_str(), kGracefulShutdownBody, taskId);
    if (result != status::kSuccess) {
        QUARN_LOG("Failed to post GracefulShutdown. Error: %s", status::text(result));
        return result;
    }
    // The POST writes the buffer only when the BMC answered with a body.
    if (taskId[0] != '\0') {
        return status::kSuccess;
    }
    if (!quarn::dpu::currentVendor().shutdownWithoutTask) {
        return status::kFailed;
    }
    std::memset(taskId, 0, kTaskIdSize);
    quarn::copyBounded(taskId, kTaskIdSize, QUARN_INTERNAL_TASK_ID);
    return status::kSuccess;
}

QuarnStatus Quarnlib_DpuReboot(const char *dpuId, char *taskId)
{
    const std::optional<std::string> path = quarn::dpu::systemPath(dpuId, kResetAction);
    if (!path) {
        return status::kInvalidInput;
    }
    const QuarnStatus result = Quarnlib_RedfishPost(path->c_str(), kForceRestartBody, taskId);
    if (result != status::kSuccess) {
        QUARN_LOG("Failed to post ForceRestart. Error: %s", status::text(result));
    }
    return result;
}
