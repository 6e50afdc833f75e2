// SPDX-License-Identifier: Apache-2.0
// DPU settings the BMC keeps in the OEM part of the DPU's system.
#include <optional>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "dpu/dpu_path.h"
#include "dpu/dpu_vendor.h"
#include "dpu/request_bodies.h"
#include "dpu/settings.h"
#include "redfish/exchange_detail.h"
#include "redfish/writes.h"
#include "zezodovo.h"

namespace {

namespace status = quarn::status;

// The BMC's own bounds for the OS installation, in minutes.
constexpr int kMinInstallTimeout = 30;
constexpr int kMaxInstallTimeout = 60;
// And for the OS to report ready: 0 means "use the default".
constexpr int kDefaultOSReadyTimeout = 10;
constexpr int kMaxOSReadyTimeout = 30;

// PATCHes a body into the DPU's system; a body that could not be built
// counts as a PATCH that could not be sent.
quarn::redfish_write::Completion patchSystem(const char *dpuId, const std::optional<std::string> &body)
{
    quarn::redfish_write::Completion refused;
    const auto path = quarn::dpu::systemPath(dpuId);
    if (!path) {
        refused.status = status::kInvalidInput;
        return refused;
    }
    if (!body) {
        QUARN_LOG("Failed to build the request body");
        refused.status = status::kPatchSendFailed;
        return refused;
    }
    return quarn::redfish_write::send(quarn::redfish_write::kPatch, *path, body->c_str());
}

}  // namespace

QuarnStatus quarn::dpu::setDpuTrust(const char *dpuId, bool trust, int32_t osInstallTimeoutMinutes)
{
    if (!quarn::dpu::currentVendor().dpuConfig) {
        QUARN_LOG("DPUTrust is NOT Supported \n");
        return status::kNotSupported;
    }
    int timeout = osInstallTimeoutMinutes;
    if (timeout > kMaxInstallTimeout) {
        timeout = kMaxInstallTimeout;
    } else if (timeout < kMinInstallTimeout) {
        timeout = kMinInstallTimeout;
    }
    const auto patched = patchSystem(dpuId, quarn::dpu::dpuTrustBody(trust, timeout));
    if (patched.status != status::kSuccess) {
        QUARN_LOG_DETAIL(patched.exchange.failureDetail(), "Failed to set DPUTrust to enable. Error: %s",
                         status::text(patched.status));
    }
    return patched.status;
}

QuarnStatus Quarnlib_InstallImageSetDpuTrust(const char *dpuId, bool trust, int32_t osInstallTimeoutMinutes)
{
    QUARN_EXPORTED_CALL();
    return quarn::dpu::setDpuTrust(dpuId, trust, osInstallTimeoutMinutes);
}

QuarnStatus Quarnlib_SetDpuBootSync(const char *dpuId, bool sync)
{
    QUARN_EXPORTED_CALL();
    if (!quarn::dpu::currentVendor().dpuConfig) {
        QUARN_LOG("DPUBootSynchronization is NOT Supported \n");
        return status::kNotSupported;
    }
    const auto patched = patchSystem(dpuId, quarn::dpu::bootSyncBody(sync));
    if (patched.status != status::kSuccess) {
        QUARN_LOG_DETAIL(patched.exchange.failureDetail(), "Failed to set DPUBootSynchronization. Error: %s",
                         status::text(patched.status));
    }
    return patched.status;
}

QuarnStatus quarn::dpu::setOsReadyTimeout(const char *dpuId, uint8_t timeoutMinutes)
{
    int minutes = timeoutMinutes;
    if (minutes == 0) {
        minutes = kDefaultOSReadyTimeout;
    } else if (minutes > kMaxOSReadyTimeout) {
        minutes = kMaxOSReadyTimeout;
    }
    // The body is keyed by the BMC's OEM name, learnt at initialisation.
    const VendorSpec *spec = vendorSpec;
    const char *oemName = spec != nullptr ? spec->oemName : nullptr;
    const bool dpuConfig = quarn::dpu::currentVendor().dpuConfig;
    const auto patched =
        patchSystem(dpuId, quarn::dpu::osReadyTimeoutBody(oemName, dpuConfig, dpuConfig ? minutes : minutes * 60));
    if (patched.status != status::kSuccess) {
        QUARN_LOG_DETAIL(patched.exchange.failureDetail(), "Failed to set OSReadyTimeout. Error: %s",
                         status::text(patched.status));
    }
    return patched.status;
}

QuarnStatus Quarnlib_SetDpuOSReadyTimeout(const char *dpuId, uint8_t timeoutMinutes)
{
    QUARN_EXPORTED_CALL();
    return quarn::dpu::setOsReadyTimeout(dpuId, timeoutMinutes);
}
