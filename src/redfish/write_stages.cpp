// SPDX-License-Identifier: Apache-2.0
#include "redfish/write_stages.h"

#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/async_wait.h"
#include "redfish/exchange_detail.h"
#include "redfish/member_text.h"
#include "redfish/plain_uri.h"

namespace quarn::redfish_write {
namespace {

// The three start functions share one signature so that a Method can hold any of them; each
// forwards to the asynchronous client call with the given callback and context.
bool startPatch(redfishPayload *target, redfishPayload *body, redfish::AsyncCallback cb, void *context)
{
    return redfish::patchPayloadAsync(target, body, nullptr, cb, context);
}

bool startPost(redfishPayload *target, redfishPayload *body, redfish::AsyncCallback cb, void *context)
{
    return redfish::postPayloadAsync(target, body, nullptr, cb, context);
}

// DELETE sends no body, so the body argument is ignored.
bool startDelete(redfishPayload *target, redfishPayload * /*body*/, redfish::AsyncCallback cb, void *context)
{
    return redfish::deletePayloadAsync(target, nullptr, cb, context);
}

// Frees a wait context through redfish_wait::release, so startAndWait's early returns do not leak
// it.
struct ContextDeleter {
    void operator()(RedfishAsyncCtx *context) const { redfish_wait::release(context); }
};
using ContextPtr = std::unique_ptr<RedfishAsyncCtx, ContextDeleter>;

}  // namespace

// The fields give the log name and start-call name, the statuses for a send failure and a failed
// answer, whether a JSON body is built, the callback, the start function and the read row used to
// open the target.
const Method kPatch{"PATCH",
                    "patchPayloadAsync",
                    status::kPatchSendFailed,
                    status::kPatchError,
                    true,
                    Quarnlib_RedfishPatchPayloadCB,
                    startPatch,
                    {nullptr, "PATCH: Quarnlib_RedfishInit failed", status::kPatchSendFailed,
                     "PATCH: Quarnlib_RedfishGetPayload failed", status::kPatchSendFailed, true, ReadKind::WriteTarget}};
const Method kPost{"POST",
                   "postPayloadAsync",
                   status::kPostSendFailed,
                   status::kPostError,
                   true,
                   Quarnlib_RedfishPostPayloadCB,
                   startPost,
                   {nullptr, "POST: Quarnlib_RedfishInit failed", status::kPostSendFailed,
                    "POST: Quarnlib_RedfishGetPayload failed", status::kPostSendFailed, true, ReadKind::WriteTarget}};
// With hasBody false, send builds no body and passes nullptr to startDelete.
const Method kDelete{"DELETE",
                     "deletePayloadAsync",
                     status::kDeleteSendFailed,
                     status::kDeleteError,
                     false,
                     Quarnlib_RedfishDeletePayloadCB,
                     startDelete,
                     {nullptr, "DELETE: Quarnlib_RedfishInit failed", status::kDeleteSendFailed,
                      "DELETE: Quarnlib_RedfishGetPayload failed", status::kDeleteSendFailed, true,
                      ReadKind::WriteTarget}};

// The Answer is returned unchanged when no context exists or the start call returns false. It is
// Failed when the wait fails or the callback reports failure, and Succeeded with the response
// payload otherwise.
Answer startAndWait(const Method &method, redfishPayload *target, redfishPayload *body)
{
    Answer answer;
    ContextPtr context(redfish_wait::newContext());
    if (!context || !method.start(target, body, method.callback, context.get())) {
        return answer;
    }
    if (!redfish_wait::await(context.get())) {
        // Freeing the context here would leave the pending callback writing into freed memory.
        context.release();  // the late callback frees it
        answer.result = Result::Failed;
        return answer;
    }
    if (!context->success) {
        answer.result = Result::Failed;
        return answer;
    }
    answer.result = Result::Succeeded;
    // The answer now owns the payload, and clearing the context's pointer leaves the context no
    // longer referring to it.
    answer.response.reset(context->payload);
    context->payload = nullptr;
    return answer;
}

// service and resource are stored even when the fetch fails, so a caller can still use a service
// that was opened.
bool openTarget(const Method &method, const ResourcePath &path, Target &target)
{
    // A plain URI is written to as it is: one request, no GET first.
    Fetched fetched = fetch(__func__, method.target, path);
    target.service = std::move(fetched.service);
    target.resource = std::move(fetched.payload);
    return static_cast<bool>(fetched);
}

Completion send(const Method &method, const ResourcePath &path, const char *jsonBody)
{
    Completion completion;
    // Preset so that every early return reports a send failure; only the two later outcomes change
    // it.
    completion.status = method.sendFailed;
    Target target;
    if (!openTarget(method, path, target)) {
        return completion;
    }
    PayloadPtr body;
    if (method.hasBody) {
        body.reset(redfish::createRedfishPayloadFromString(jsonBody, target.service.get()));
        if (!body) {
            QUARN_LOG("%s: Failed to create jsonPayload", method.name);
            return completion;
        }
    }
    // Created just before the request starts, so the failure log below can report what this write
    // exchanged.
    const redfish_exchange::ExchangeWatch watch;
    Answer answer = startAndWait(method, target.resource.get(), body.get());
    switch (answer.result) {
    case Result::NotStarted:
        QUARN_LOG("%s: Failed to invoke %s ret: false", method.name, method.startName);
        return completion;
    case Result::Failed:
        QUARN_LOG_WATCHED(watch, "%s: Async CB return failure. Target:%s \n", method.name, path.shown());
        completion.status = method.error;
        return completion;
    case Result::Succeeded:
        break;
    }
    completion.status = status::kSuccess;
    completion.response = std::move(answer.response);
    return completion;
}

// A POST made synchronously whose outcome keeps the answer's headers, such as its location and
// auth token. jsonBody is parsed only to check it and is then sent as raw text; it is passed to
// strlen, so it must not be null.
Completion sendKeepingHeaders(const ResourcePath &path, const char *jsonBody, Target &target,
                              redfish::WriteOutcome &outcome)
{
    Completion completion;
    completion.status = kPost.sendFailed;
    if (!openTarget(kPost, path, target)) {
        return completion;
    }
    if (!PayloadPtr(redfish::createRedfishPayloadFromString(jsonBody, target.service.get()))) {
        QUARN_LOG("%s: Failed to create jsonPayload", kPost.name);
        return completion;
    }
    const redfish_exchange::ExchangeWatch watch;
    completion.response.reset(redfish::postContentToPayload(target.resource.get(), jsonBody, std::strlen(jsonBody),
                                                            nullptr, &outcome));
    if (!outcome.success) {
        QUARN_LOG_WATCHED(watch, "%s: Async CB return failure. Target:%s \n", kPost.name, path.shown());
        completion.status = kPost.error;
        // The response is dropped on failure, while outcome keeps its fields for the caller, for
        // example to delete a created session.
        completion.response.reset();
        return completion;
    }
    completion.status = status::kSuccess;
    return completion;
}

// Returns success with taskId untouched when there is no taskId buffer or the answer has no body.
// For example, a POST answered with no body yields kSuccess, while a body without an Id yields
// method.error.
QuarnStatus sendForTaskId(const Method &method, const ResourcePath &path, const char *jsonBody, char *taskId)
{
    Completion completion = send(method, path, jsonBody);
    if (completion.status != status::kSuccess || taskId == nullptr || !completion.response) {
        return completion.status;
    }
    if (!redfish_text::extractId(completion.response.get(), taskId, QUARN_NAME_SIZE)) {
        QUARN_LOG("%s: Failed to get Task ID", method.name);
        return method.error;
    }
    return status::kSuccess;
}

}  // namespace quarn::redfish_write
