// SPDX-License-Identifier: Apache-2.0
// PATCH: one string property at once, or a whole JSON body with a wait for the answer.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/exchange_detail.h"
#include "redfish/write_stages.h"
#include "zezodovo.h"

using quarn::redfish_write::kPatch;

QuarnStatus Quarnlib_RedfishPatch(const char *path, const char *propertyName, const char *value)
{
    return quarn::redfish_write::patchProperty(path, propertyName, value);
}

QuarnStatus quarn::redfish_write::patchProperty(const ResourcePath &path, const char *propertyName, const char *value)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    quarn::redfish_write::Target target;
    if (!quarn::redfish_write::openTarget(kPatch, path, target)) {
        return kPatch.sendFailed;
    }
    // A 2xx without a body is an accepted change too; only a failed exchange is not.
    redfish::WriteOutcome outcome;
    quarn::PayloadPtr response(
        redfish::patchPayloadStringProperty(target.resource.get(), propertyName, value, &outcome));
    if (!outcome.success) {
        QUARN_LOG_WATCHED(watch, "PATCH: Failed to get Payload Property");
        return kPatch.error;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishPatchAsync(const char *path, const char *jsonBody, char *taskId)
{
    return quarn::redfish_write::sendForTaskId(kPatch, path, jsonBody, taskId);
}
