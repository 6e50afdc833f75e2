// SPDX-License-Identifier: Apache-2.0
// Installing an operating-system image on a DPU through the BMC's update service.
#include <cstring>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/secrets.h"
#include "core/status_codes.h"
#include "dpu/dpu_path.h"
#include "dpu/dpu_vendor.h"
#include "dpu/install_wait.h"
#include "dpu/request_bodies.h"
#include "dpu/settings.h"
#include "redfish/exchange_detail.h"
#include "redfish/writes.h"
#include "zezodovo.h"

namespace {

namespace status = quarn::status;

constexpr char kSimpleUpdatePath[] = "/UpdateService/Actions/#UpdateService.SimpleUpdate";
// Longest request body the BMCs are known to take.
constexpr size_t kBodyLimit = 1023;

// Matches ".iso" or ".ISO" anywhere in the URI, not only at its end; a mixed case such as ".Iso"
// is refused.
bool isIsoImage(const char *uri) { return std::strstr(uri, ".iso") != nullptr || std::strstr(uri, ".ISO") != nullptr; }

}  // namespace

QuarnStatus quarn::dpu::installImage(const char *dpuId, const DpuImageSource *source, uint8_t installTimeoutMinutes,
                                     char *taskId)
{
    // Null arguments are checked before anything else is looked at.
    if (source == nullptr || source->imageUri == nullptr || taskId == nullptr) {
        return quarn::dpu::missingArgument();
    }
    // Only a null protocol pointer passes; a protocol that is set is refused whatever its value.
    if (source->protocol != nullptr) {
        QUARN_LOG("Supports only HTTP, %d protocol not supported\n", static_cast<int>(*source->protocol));
        return status::kInvalidInput;
    }
    if (!isIsoImage(source->imageUri)) {
        QUARN_LOG("Only ISO format Image is supported on DPU \n");
        return status::kInvalidInput;
    }
    // The path is built only to check the id, which also logs the reason; the path itself is
    // dropped.
    if (!quarn::dpu::systemPath(dpuId)) {
        return status::kInvalidInput;
    }
    // Built before any setting changes, so that unusable input changes nothing.
    std::optional<std::string> body = quarn::dpu::imageUpdateBody(source->imageUri, source->imageUserName,
                                                                  source->imagePassword, dpuId);
    // The body carries the image password, so a body that was built but is over 1023 bytes is
    // wiped before the refusal.
    if (!body || body->size() > kBodyLimit) {
        QUARN_LOG("Image update request cannot be built: texts too long or not UTF-8");
        if (body) {
            quarn::wipe(*body);
        }
        return status::kInvalidInput;
    }
    QuarnStatus result = status::kSuccess;
    // The DpuConfig trust setting is changed only for vendors whose rules ask for it; otherwise
    // result stays kSuccess and the timeout step runs.
    if (quarn::dpu::currentVendor().dpuConfig) {
        result = quarn::dpu::setDpuTrust(dpuId, true, installTimeoutMinutes);
        if (result != status::kSuccess) {
            QUARN_LOG("Setting DpuConfig failed ret:%d", static_cast<int>(result));
        }
    }
    if (result == status::kSuccess) {
        // A third of the install timeout, by integer division: 60 minutes gives 20, and 2 gives 0.
        result = quarn::dpu::setOsReadyTimeout(dpuId, static_cast<uint8_t>(installTimeoutMinutes / 3));
        if (result != status::kSuccess) {
            QUARN_LOG("Setting OSReadyTimeout failed ret:%d", static_cast<int>(result));
        }
    }
    // Each step runs only after the previous one succeeded, and the first failure is returned;
    // settings already changed are left as they are.
    if (result == status::kSuccess) {
        const quarn::redfish_write::Completion posted =
            quarn::redfish_task::postForTaskId(kSimpleUpdatePath, body->c_str(), taskId);
        result = posted.status;
        if (result != status::kSuccess) {
            QUARN_LOG_DETAIL(posted.exchange.failureDetail(), "Failed to POST Install Image Task. Error: %s",
                             status::text(result));
        }
    }
    // Reached on every path after the body was built, so the password never outlives the call.
    quarn::wipe(*body);
    return result;
}

QuarnStatus Quarnlib_InstallDpuImage(const char *dpuId, const DpuImageSource *source, uint8_t installTimeoutMinutes,
                                     char *taskId)
{
    QUARN_EXPORTED_CALL();
    return quarn::dpu::installImage(dpuId, source, installTimeoutMinutes, taskId);
}

QuarnStatus Quarnlib_ImageDpu(const char *dpuId, const char *imageUri, uint8_t installTimeoutMinutes)
{
    QUARN_EXPORTED_CALL();
    // Only the image URI is given; every other pointer is null, so the protocol check passes and
    // no credentials are sent.
    const DpuImageSource source = {nullptr, imageUri, nullptr, nullptr, 0};
    // Zeroed, so an accepted POST that wrote no task id is seen as an empty string below.
    char taskId[64] = {};
    const QuarnStatus result = quarn::dpu::installImage(dpuId, &source, installTimeoutMinutes, taskId);
    if (result != status::kSuccess) {
        return result;
    }
    // Accepted without a task: the installation may run, but cannot be followed.
    if (taskId[0] == '\0') {
        QUARN_LOG("SimpleUpdate() started no task to follow");
        return status::kInvalidTaskId;
    }
    // Follows the task for up to kInstallWaitLimit, two hours.
    return quarn::dpu::awaitInstallTask(dpuId, taskId, quarn::dpu::kInstallWaitLimit);
}
