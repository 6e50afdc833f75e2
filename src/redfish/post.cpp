// SPDX-License-Identifier: Apache-2.0
// POST: at once (actions such as resets), or with a wait that can hand back
// a copy of the answer.
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/exchange_detail.h"
#include "redfish/member_text.h"
#include "redfish/payload_dup.h"
#include "redfish/write_stages.h"
#include "zezodovo.h"

using quarn::redfish_write::kPost;

QuarnStatus Quarnlib_RedfishPost(const char *path, const char *jsonBody, char *taskId)
{
    return quarn::redfish_write::post(path, jsonBody, taskId);
}

QuarnStatus quarn::redfish_write::post(const ResourcePath &path, const char *jsonBody, char *taskId)
{
    quarn::redfish_write::Target target;
    if (!quarn::redfish_write::openTarget(kPost, path, target)) {
        return kPost.sendFailed;
    }
    const size_t length = jsonBody != nullptr ? std::strlen(jsonBody) : 0;
    const quarn::redfish_exchange::ExchangeWatch watch;
    redfish::WriteOutcome outcome;
    quarn::PayloadPtr response(
        redfish::postContentToPayload(target.resource.get(), jsonBody, length, nullptr, &outcome));
    if (!response) {
        // Also said of a success without a body; only a failure adds what the BMC said.
        QUARN_LOG_WATCHED(watch, "POST: postContentToPayload returned: NULL");
        // Reset actions are answered without a body; a refusal or silence must
        // not be reported as done.
        return outcome.success ? quarn::status::kSuccess : kPost.error;
    }
    if (taskId != nullptr) {
        quarn::redfish_text::extractId(response.get(), taskId, QUARN_NAME_SIZE);
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishPostAsync(const char *path, const char *jsonBody, redfishPayload **response)
{
    auto completion = quarn::redfish_write::send(kPost, path, jsonBody);
    if (completion.status != quarn::status::kSuccess || response == nullptr || !completion.response) {
        return completion.status;
    }
    return Quarnlib_RedfishPayloadDup(completion.response.get(), response);
}
