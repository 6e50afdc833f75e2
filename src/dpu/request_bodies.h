// SPDX-License-Identifier: Apache-2.0
// The JSON bodies of the DPU settings and the image update. Built with
// Jansson, so any text from a caller or a BMC stays a JSON string value.
#pragma once

#include <optional>
#include <string>

namespace quarn::dpu {

// None when a text is not valid UTF-8 (JSON cannot carry it) or memory runs out.
std::optional<std::string> dpuTrustBody(bool trust, int osInstallTimeoutMinutes);
std::optional<std::string> bootSyncBody(bool sync);
// Dell keeps the setting in minutes under DPUConfig, the others in seconds
// under IntegrationConfig (spelled "OsReadyTimeout" there).
std::optional<std::string> osReadyTimeoutBody(const char *oemName, bool dpuConfig, int value);
std::optional<std::string> imageUpdateBody(const char *imageUri, const char *userName, const char *password,
                                           const char *dpuId);

}  // namespace quarn::dpu
