// SPDX-License-Identifier: Apache-2.0
// DELETE: at once, or with a wait for the answer and the task it started.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/exchange_detail.h"
#include "redfish/write_stages.h"
#include "zezodovo.h"

using quarn::redfish_write::kDelete;

QuarnStatus Quarnlib_RedfishDelete(const char *path)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    quarn::redfish_write::Target target;
    if (!quarn::redfish_write::openTarget(kDelete, path, target)) {
        return kDelete.sendFailed;
    }
    // The same answers confirm a deletion here as in the waiting form.
    redfish::WriteOutcome outcome;
    const bool deleted = redfish::deletePayload(target.resource.get(), &outcome) ||
                         outcome.httpStatus == redfish::kStatusUnreadableBody;
    if (!deleted) {
        QUARN_LOG_WATCHED(watch, "DELETE: Failed to delete payload");
        return kDelete.error;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishDeleteAsync(const char *path, char *taskId)
{
    return quarn::redfish_write::sendForTaskId(kDelete, path, nullptr, taskId);
}
