// SPDX-License-Identifier: Apache-2.0
// Lenovo: the account service's minimum interval between password changes.
#include "core/json_body.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/writes.h"
#include "zezodovo.h"

QuarnStatus Quarnlib_BMCUpdatePWChangeIntervalLenovo(int32_t hours)
{
    QUARN_EXPORTED_CALL();
    using namespace quarn;
    constexpr char kAccountService[] = "/AccountService";
    // Builds {"Oem":{"Lenovo":{"MinimumPasswordChangeIntervalHours":hours}}}. adopt takes over
    // json_pack's new reference. A NULL from json_pack, or a failed rendering, gives nullopt, and
    // this call reports that as kNoMemory.
    const std::optional<std::string> body = renderJsonBody(JsonRef::adopt(
        json_pack("{s:{s:{s:i}}}", "Oem", "Lenovo", "MinimumPasswordChangeIntervalHours", static_cast<int>(hours))));
    if (!body) {
        QUARN_LOG("Failed to build the password change interval body\n");
        return status::kNoMemory;
    }
    // A PATCH of the body to /AccountService. Only the status of the result is kept.
    const QuarnStatus status = redfish_write::sendForTaskId(redfish_write::kPatch, kAccountService, body->c_str(), nullptr).status;
    if (status != status::kSuccess) {
        QUARN_LOG("Failed to PATCH MinimumPasswordChangeIntervalHours at %s. Error: %s", kAccountService,
                  status::text(status));
    }
    return status;
}
