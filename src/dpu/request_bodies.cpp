// SPDX-License-Identifier: Apache-2.0
#include "dpu/request_bodies.h"

#include <jansson.h>

#include "core/json_body.h"

namespace quarn::dpu {
namespace {

using quarn::JsonRef;

// json_pack returns NULL when a string is not valid UTF-8 or memory runs out, and each builder
// below hands its result here unchecked. Turning that empty reference into the nullopt answer is
// left to renderJsonBody.
std::optional<std::string> render(const JsonRef &body) { return renderJsonBody(body); }

const char *enabledText(bool on) { return on ? "Enabled" : "Disabled"; }

}  // namespace

std::optional<std::string> dpuTrustBody(bool trust, int osInstallTimeoutMinutes)
{
    // The timeout is packed as given; setDpuTrust has already clamped it to 30..60. For example,
    // trust=true and 45 give
    // {"Oem":{"Dell":{"DPUConfig":{"DPUTrust":"Enabled","OSInstallationTimeout":45}}}}.
    return render(JsonRef::adopt(json_pack("{s:{s:{s:{s:s, s:i}}}}", "Oem", "Dell", "DPUConfig", "DPUTrust",
                                           enabledText(trust), "OSInstallationTimeout", osInstallTimeoutMinutes)));
}

std::optional<std::string> bootSyncBody(bool sync)
{
    return render(JsonRef::adopt(
        json_pack("{s:{s:{s:{s:s}}}}", "Oem", "Dell", "DPUConfig", "DPUBootSynchronization", enabledText(sync))));
}

std::optional<std::string> osReadyTimeoutBody(const char *oemName, bool dpuConfig, int value)
{
    // A null OEM name means the vendor's name was never learnt, so no body is built.
    if (oemName == nullptr) {
        return std::nullopt;
    }
    // With dpuConfig false and a value of 600 (already in seconds), the body is
    // {"Oem":{<oemName>:{"IntegrationConfig":{"OsReadyTimeout":600}}}}.
    const char *group = dpuConfig ? "DPUConfig" : "IntegrationConfig";
    const char *member = dpuConfig ? "OSReadyTimeout" : "OsReadyTimeout";
    return render(JsonRef::adopt(json_pack("{s:{s:{s:{s:i}}}}", "Oem", oemName, group, member, value)));
}

std::optional<std::string> imageUpdateBody(const char *imageUri, const char *userName, const char *password,
                                           const char *dpuId)
{
    // A missing user name or password becomes an empty string, but there is no update without an
    // image URI and a target.
    if (imageUri == nullptr || dpuId == nullptr) {
        return std::nullopt;
    }
    // Targets is a one-element array naming the DPU's own system.
    const std::string target = std::string("/redfish/v1/Systems/") + dpuId;
    return render(JsonRef::adopt(json_pack("{s:s, s:s, s:s, s:s, s:[s]}", "TransferProtocol", "HTTP", "Username",
                                 userName != nullptr ? userName : "", "Password", password != nullptr ? password : "",
                                 "ImageURI", imageUri, "Targets", target.c_str())));
}

}  // namespace quarn::dpu
