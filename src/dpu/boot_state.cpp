// SPDX-License-Identifier: Apache-2.0
// A DPU's secure-boot setting, boot progress and CSP mode.
#include <optional>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "dpu/dpu_path.h"
#include "dpu/dpu_vendor.h"
#include "dpu/state_waits.h"
#include "redfish/reads.h"
#include "redfish/writes.h"
#include "zezodovo.h"

using quarn::dpu::currentVendor;
namespace status = quarn::status;

QuarnStatus Quarnlib_IsDpuInCSPMode(const char * /*dpuId*/, bool *inCspMode)
{
    QUARN_EXPORTED_CALL();
    if (inCspMode == nullptr) {
        return quarn::dpu::missingArgument();
    }
    *inCspMode = false;
    return status::kSuccess;
}

QuarnStatus Quarnlib_GetDpuUefiSecBoot(const char *dpuId, bool *enabled)
{
    QUARN_EXPORTED_CALL();
    // The vendor check comes before the argument check, so an unsupported vendor gets
    // kNotSupported even with a null pointer.
    if (!currentVendor().secureBootReadable) {
        return status::kNotSupported;
    }
    if (enabled == nullptr) {
        return quarn::dpu::missingArgument();
    }
    // An ID the path cannot be built from gives kInvalidInput before any request is sent.
    const auto path = quarn::dpu::systemPath(dpuId, {"SecureBoot", "SecureBootEnable"});
    if (!path) {
        return status::kInvalidInput;
    }
    // On failure the status is returned as it is, and *enabled is not set here.
    const QuarnStatus result = quarn::readBoolean(*path, enabled);
    if (result != status::kSuccess) {
        QUARN_LOG("Failed to get DPU Secureboot status. Error: %s", status::text(result));
    }
    return result;
}

QuarnStatus Quarnlib_SetDpuUefiSecBoot(const char * /*dpuId*/, bool /*enable*/)
{
    QUARN_EXPORTED_CALL();
    return currentVendor().secureBootReadable ? status::kSuccess : status::kNotSupported;
}

QuarnStatus quarn::dpu::readBootProgress(const char *dpuId, LastState *lastState, OemLastState *oemLastState)
{
    // The vendor check runs first, so an unsupported vendor gets kNotSupported whatever the
    // arguments are.
    if (!currentVendor().bootProgressReadable) {
        QUARN_LOG("Getting OemLastState is not supported on Dell");
        return status::kNotSupported;
    }
    if (lastState == nullptr || oemLastState == nullptr) {
        return quarn::dpu::missingArgument();
    }
    // The path is built only to check the DPU ID, and the task read below rebuilds its own request
    // from the ID.
    if (!quarn::dpu::systemPath(dpuId)) {
        return status::kInvalidInput;
    }
    char lastText[64] = {};
    char oemLastText[64] = {};
    // Each state text is read into a 64-byte buffer. An error is returned before either output is
    // written.
    const QuarnStatus result = quarn::redfish_task::readBootProgress(dpuId, lastText, oemLastText);
    if (result != status::kSuccess) {
        QUARN_LOG("Dpu %s: failed to get (Oem)LastState strings from redfish", dpuId);
        return result;
    }
    // A text the BMC did not report matches no row and reads as Unknown.
    *lastState = static_cast<LastState>(LastStateStrToEnum(lastText));
    *oemLastState = static_cast<OemLastState>(OemLastStateStrToEnum(oemLastText));
    return status::kSuccess;
}

QuarnStatus Quarnlib_GetDpuBootProgress(const char *dpuId, LastState *lastState, OemLastState *oemLastState)
{
    QUARN_EXPORTED_CALL();
    return quarn::dpu::readBootProgress(dpuId, lastState, oemLastState);
}

QuarnStatus Quarnlib_DpuSetBootProgressOemLastState(const char * /*dpuId*/, OemLastState /*state*/)
{
    QUARN_EXPORTED_CALL();
    // Setting OemLastState is always refused here, whatever the DPU or state.
    QUARN_LOG("Setting OemLastState must be performed from DIDov!");
    return status::kNotSupported;
}
