// SPDX-License-Identifier: Apache-2.0
// Completion callbacks of the waiting writes. They hand the outcome over
// through the wait context.
#include "core/log.h"
#include "redfish/async_wait.h"
#include "redfish/client/client.h"
#include "redfish/exchange_detail.h"
#include "zezodovo.h"

void Quarnlib_RedfishPatchPayloadCB(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    if (!success) {
        QUARN_LOG_COMPLETION(httpStatus, "Quarnlib_RedfishPatchPayloadCB status: %s (%u)\n", "Failed!",
                             static_cast<unsigned>(httpStatus));
    }
    quarn::redfish_wait::complete(static_cast<RedfishAsyncCtx *>(context), success, httpStatus, payload);
}

void Quarnlib_RedfishPostPayloadCB(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    if (!success) {
        QUARN_LOG_COMPLETION(httpStatus, "Quarnlib_RedfishPostPayloadCB status: %s (%u)\n", "Failed!",
                             static_cast<unsigned>(httpStatus));
    }
    quarn::redfish_wait::complete(static_cast<RedfishAsyncCtx *>(context), success, httpStatus, payload);
}

void Quarnlib_RedfishDeletePayloadCB(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    // BMCs confirm a deletion with 200, 202 or 204; 65534 is a 200 whose body
    // could not be read, which still confirms it.
    const bool deleted = (httpStatus >= 200 && httpStatus <= 299) || httpStatus == redfish::kStatusUnreadableBody;
    if (!deleted) {
        QUARN_LOG_COMPLETION(httpStatus, "Quarnlib_RedfishDeletePayloadCB status: %s (%u) overrideSuccess: %s \n",
                             success ? "Success" : "Failed!", static_cast<unsigned>(httpStatus), "Failed!");
    }
    quarn::redfish_wait::complete(static_cast<RedfishAsyncCtx *>(context), deleted, httpStatus, payload);
}
