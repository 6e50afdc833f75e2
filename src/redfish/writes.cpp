// SPDX-License-Identifier: Apache-2.0
#include "redfish/writes.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/client/client.h"
#include "redfish/client/payload.h"
#include "redfish/exchange_detail.h"
#include "redfish/members.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace quarn::redfish_write {
namespace {

bool startPatch(redfishPayload *target, redfishPayload *body, redfish::AsyncCallback cb, void *context)
{
    return redfish::patchPayloadAsync(target, body, nullptr, cb, context);
}

bool startPost(redfishPayload *target, redfishPayload *body, redfish::AsyncCallback cb, void *context)
{
    return redfish::postPayloadAsync(target, body, nullptr, cb, context);
}

bool startDelete(redfishPayload *target, redfishPayload * /*body*/, redfish::AsyncCallback cb, void *context)
{
    return redfish::deletePayloadAsync(target, nullptr, cb, context);
}

struct ContextDeleter {
    void operator()(RedfishAsyncCtx *context) const { redfish_wait::release(context); }
};
using ContextPtr = std::unique_ptr<RedfishAsyncCtx, ContextDeleter>;

}  // namespace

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

Answer startAndWait(const Method &method, redfishPayload *target, redfishPayload *body)
{
    Answer answer;
    ContextPtr context(redfish_wait::newContext());
    if (!context || !method.start(target, body, method.callback, context.get())) {
        return answer;
    }
    // The client calls back before it returns: the answer is in the context.
    if (!context->success) {
        answer.result = Result::Failed;
        return answer;
    }
    answer.result = Result::Succeeded;
    answer.response.reset(context->payload);
    context->payload = nullptr;
    return answer;
}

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
        completion.response.reset();
        return completion;
    }
    completion.status = status::kSuccess;
    return completion;
}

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

// PATCH: one string property at once, or a whole JSON body with a wait for the answer.
using quarn::redfish_write::kPatch;

QuarnStatus Quarnlib_RedfishPatch(const char *path, const char *propertyName, const char *value)
{
    return Quarnlib_RedfishPatch(quarn::ResourcePath(path), propertyName, value);
}

QuarnStatus Quarnlib_RedfishPatch(const quarn::ResourcePath &path, const char *propertyName, const char *value)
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

// POST: at once (actions such as resets), or with a wait that can hand back
// a copy of the answer.
using quarn::redfish_write::kPost;

QuarnStatus Quarnlib_RedfishPost(const char *path, const char *jsonBody, char *taskId)
{
    return Quarnlib_RedfishPost(quarn::ResourcePath(path), jsonBody, taskId);
}

QuarnStatus Quarnlib_RedfishPost(const quarn::ResourcePath &path, const char *jsonBody, char *taskId)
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

// DELETE: at once, or with a wait for the answer and the task it started.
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

// Completion callbacks of the waiting writes. They hand the outcome over
// through the wait context.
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

QuarnStatus Quarnlib_RedfishPayloadDup(redfishPayload *source, redfishPayload **copy)
{
    if (source == nullptr || copy == nullptr) {
        return quarn::status::kInvalidInput;
    }
    // calloc/malloc/strdup throughout: cleanupPayload frees the copy as any payload.
    redfish::PayloadPtr duplicate(static_cast<redfishPayload *>(std::calloc(1, sizeof(redfishPayload))));
    if (!duplicate) {
        QUARN_LOG("Failed to allocate mem. for return payload.");
        return quarn::status::kNoMemory;
    }
    if (source->json != nullptr) {
        quarn::CString text(redfish::getPayloadBody(source));
        if (!text) {
            QUARN_LOG("Empty redfish payload content.");
            return quarn::status::kJsonParse;
        }
        json_error_t error;
        duplicate->json = json_loads(text.get(), 0, &error);
        if (duplicate->json == nullptr) {
            QUARN_LOG("Json string load failed: %s\n", error.text);
            return quarn::status::kJsonParse;
        }
    }
    if (source->content != nullptr) {
        // One byte more keeps the copy terminated, as the client's own raw payloads are.
        duplicate->content = static_cast<char *>(std::malloc(source->contentLength + 1));
        if (duplicate->content == nullptr) {
            QUARN_LOG("Failed to allocate mem. for payload content.");
            return quarn::status::kNoMemory;
        }
        std::memcpy(duplicate->content, source->content, source->contentLength);
        duplicate->content[source->contentLength] = '\0';
        duplicate->contentLength = source->contentLength;
    }
    if (source->contentType != nullptr) {
        duplicate->contentType = strdup(source->contentType);
        if (duplicate->contentType == nullptr) {
            QUARN_LOG("Failed to allocate mem. for payload content.");
            return quarn::status::kNoMemory;
        }
    }
    *copy = duplicate.release();
    return quarn::status::kSuccess;
}

void Quarnlib_RedfishPayloadFree(redfishPayload *payload) { redfish::cleanupPayload(payload); }
