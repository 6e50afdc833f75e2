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
#include "core/json_ref.h"
#include "redfish/exchange_detail.h"
#include "redfish/members.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace quarn::redfish_write {
namespace {

// Builds the read row for a method's target from its two messages, with sendFailed in both status
// slots. Whichever stage of the target read fails, the write then reports its own method's
// send-failed status.
constexpr ReadRow targetRow(const char *noService, const char *targetFailed, QuarnStatus sendFailed)
{
    return {nullptr, noService, sendFailed, targetFailed, sendFailed, true, ReadKind::WriteTarget};
}

bool is2xx(const redfish::Outcome &outcome)
{
    // A status is only looked at once the exchange was answered. An answered 204 passes, while 199
    // and 300 do not.
    return outcome.exchange.answered() && outcome.status >= 200 && outcome.status <= 299;
}

// A waiting write's failed answer, logged as its completion callback always logged it.
void logFailedAnswer(const Method &method, const redfish::Outcome &outcome, const std::string &detail)
{
    // The status is taken as the completion callback would have seen it, so this line reads like
    // the callback's own.
    const unsigned status = redfish_exchange::callbackStatus(outcome);
    // For DELETE the line mirrors Quarnlib_RedfishDeletePayloadCB. It shows the client's own
    // success flag, then "Failed!" for the verdict after the 2xx override. Other methods log only
    // "Failed!", as their callbacks do.
    if (method.client == redfish::Method::Delete) {
        log::writeWithDetail(method.callbackName, __LINE__, detail, "%s status: %s (%u) overrideSuccess: %s \n",
                             method.callbackName, outcome.success ? "Success" : "Failed!", status, "Failed!");
    } else {
        log::writeWithDetail(method.callbackName, __LINE__, detail, "%s status: %s (%u)\n", method.callbackName,
                             "Failed!", status);
    }
}

// The target of a write, logging the stage that failed.
bool open(const Method &method, const ResourcePath &path, Target &target, Completion &completion)
{
    // A plain URI is written to as it is: one request, no GET first.
    Fetched fetched = fetch("openTarget", method.target, path);
    // The service and the read resource move into target. The caller keeps them open for the one
    // write that follows.
    target.service = std::move(fetched.service);
    target.resource = std::move(fetched.payload);
    // The exchange is kept even when the read failed, so the caller can still tell how the last
    // exchange ended.
    completion.exchange = std::move(fetched.exchange);
    // When the target cannot be read, the caller returns this completion unchanged: status
    // sendFailed, no response.
    completion.status = fetched ? status::kSuccess : method.sendFailed;
    return static_cast<bool>(fetched);
}

Completion completed(redfish::Outcome outcome)
{
    // The exchange is noted before it is moved out of outcome; after the move there would be
    // nothing left to note.
    redfish_exchange::note(outcome.exchange);
    // The status stays at its default here. Every caller sets it right after, from the outcome's
    // success flag.
    Completion completion;
    completion.response = std::move(outcome.payload);
    completion.exchange = std::move(outcome.exchange);
    completion.authToken = std::move(outcome.authToken);
    completion.location = std::move(outcome.location);
    return completion;
}

}  // namespace

// Fields follow Method's order: name, client, startName, callbackName, sendFailed, error, target
// row. The target row's failures also end in sendFailed.
const Method kPatch{"PATCH", redfish::Method::Patch, "patchPayloadAsync", "Quarnlib_RedfishPatchPayloadCB",
                    status::kPatchSendFailed,
                    status::kPatchError,
                    targetRow("PATCH: Quarnlib_RedfishInit failed", "PATCH: Quarnlib_RedfishGetPayload failed",
                              status::kPatchSendFailed)};
const Method kPost{"POST", redfish::Method::Post, "postPayloadAsync", "Quarnlib_RedfishPostPayloadCB",
                   status::kPostSendFailed,
                   status::kPostError,
                   targetRow("POST: Quarnlib_RedfishInit failed", "POST: Quarnlib_RedfishGetPayload failed",
                             status::kPostSendFailed)};
const Method kDelete{"DELETE", redfish::Method::Delete, "deletePayloadAsync", "Quarnlib_RedfishDeletePayloadCB",
                     status::kDeleteSendFailed,
                     status::kDeleteError,
                     targetRow("DELETE: Quarnlib_RedfishInit failed", "DELETE: Quarnlib_RedfishGetPayload failed",
                               status::kDeleteSendFailed)};

redfish::Outcome writeTo(const Method &method, const redfishPayload &target, const char *jsonBody)
{
    // A null jsonBody leaves body empty, but the call below then passes a null body pointer rather
    // than a pointer to an empty string. post() passes "" instead when it has no body.
    const std::string body = jsonBody != nullptr ? jsonBody : "";
    redfish::Outcome outcome =
        redfish::write(*target.service, method.client, redfish::targetUri(&target), jsonBody != nullptr ? &body : nullptr);
    // Only DELETE is overridden, and only for an answered 2xx. For example, a DELETE answered 204
    // whose body could not be read, and so came back unsuccessful, counts as done.
    if (method.client == redfish::Method::Delete && !outcome.success && is2xx(outcome)) {
        // BMCs confirm a deletion with 200, 202 or 204, with or without a body
        // that can be read.
        outcome.success = true;
    }
    return outcome;
}

Completion send(const Method &method, const ResourcePath &path, const char *jsonBody, Target *keep)
{
    Completion completion;
    Target target;
    // A service or target failure returns at once with sendFailed, and nothing is written.
    if (!open(method, path, target, completion)) {
        return completion;
    }
    // DELETE never sends a body, so its jsonBody is ignored and not checked.
    const bool hasBody = method.client != redfish::Method::Delete;
    // The body is parsed with a null output, so only the verdict is used. A null or malformed body
    // for PATCH or POST fails with sendFailed before any request goes out.
    if (hasBody && !redfish::payloadFromText(jsonBody, nullptr)) {
        QUARN_LOG("%s: Failed to create jsonPayload", method.name);
        completion.status = method.sendFailed;
        return completion;
    }
    // A target without a URI cannot be written to; this also fails with sendFailed and sends
    // nothing.
    if (redfish::targetUri(target.resource.get()).empty()) {
        QUARN_LOG("%s: Failed to invoke %s ret: false", method.name, method.startName);
        completion.status = method.sendFailed;
        return completion;
    }
    redfish::Outcome outcome = writeTo(method, *target.resource, hasBody ? jsonBody : nullptr);
    const bool succeeded = outcome.success;
    // Both lines carry the same failure detail: the callback-style line first, then the method's
    // own line with the path as shown to the caller.
    if (!succeeded) {
        const std::string detail = outcome.exchange.failureDetail();
        logFailedAnswer(method, outcome, detail);
        QUARN_LOG_DETAIL(detail, "%s: Async CB return failure. Target:%s \n", method.name, path.shown());
    }
    // completed() replaces the whole completion, exchange included, so the status must be set
    // after it.
    completion = completed(std::move(outcome));
    completion.status = succeeded ? status::kSuccess : method.error;
    // A failed answer's payload is dropped, so response holds a body only after success.
    if (!succeeded) {
        completion.response.reset();
    }
    // keep is filled only once a write was sent. The early returns above leave *keep as the caller
    // passed it.
    if (keep != nullptr) {
        *keep = std::move(target);
    }
    return completion;
}

Completion sendForTaskId(const Method &method, const ResourcePath &path, const char *jsonBody, char *taskId)
{
    Completion completion = send(method, path, jsonBody);
    // A failure, a missing buffer, or a success without a body ends here unchanged. A bodiless
    // success therefore stays a success with taskId untouched.
    if (completion.status != status::kSuccess || taskId == nullptr || !completion.response) {
        return completion;
    }
    // The Id is copied into at most QUARN_NAME_SIZE bytes. A body without one turns the success
    // into method.error but keeps the response.
    if (!redfish_text::extractId(completion.response.get(), taskId, QUARN_NAME_SIZE)) {
        QUARN_LOG("%s: Failed to get Task ID", method.name);
        completion.status = method.error;
    }
    return completion;
}

Completion patchProperty(const ResourcePath &path, const char *propertyName, const char *value)
{
    Completion completion;
    Target target;
    if (!open(kPatch, path, target, completion)) {
        return completion;
    }
    // If either the name or the value is null, no body is built. No text follows and no request is
    // sent; outcome stays default-constructed.
    const JsonRef body = JsonRef::adopt(propertyName != nullptr && value != nullptr
                                            ? json_pack("{s:s}", propertyName, value)
                                            : nullptr);
    // JSON_COMPACT renders without spaces: name "Enabled" and value "on" become {"Enabled":"on"}.
    // json_pack escapes quotes in either text.
    const CString text(body ? json_dumps(body.get(), JSON_COMPACT) : nullptr);
    redfish::Outcome outcome;
    if (text) {
        outcome = writeTo(kPatch, *target.resource, text.get());
    }
    const bool succeeded = outcome.success;
    // A 2xx without a body is an accepted change too; only a failed exchange is not.
    if (!succeeded) {
        QUARN_LOG_DETAIL(outcome.exchange.failureDetail(), "PATCH: Failed to get Payload Property");
    }
    // Unlike send(), a failed answer's payload is kept in response here.
    completion = completed(std::move(outcome));
    completion.status = succeeded ? status::kSuccess : kPatch.error;
    return completion;
}

Completion post(const ResourcePath &path, const char *jsonBody, char *taskId)
{
    Completion completion;
    Target target;
    if (!open(kPost, path, target, completion)) {
        return completion;
    }
    // A null jsonBody is sent as an empty string, so unlike writeTo's null pointer a body is still
    // passed.
    redfish::Outcome outcome = writeTo(kPost, *target.resource, jsonBody != nullptr ? jsonBody : "");
    const bool succeeded = outcome.success;
    // The same line is logged when a success came without a body. Its detail then comes from an
    // exchange that did not fail.
    if (!outcome.payload || !succeeded) {
        // Also said of a success without a body; only a failure adds what the BMC said.
        QUARN_LOG_DETAIL(outcome.exchange.failureDetail(), "POST: postContentToPayload returned: NULL");
    }
    completion = completed(std::move(outcome));
    // Reset actions are answered without a body; a refusal or silence must
    // not be reported as done.
    completion.status = succeeded ? status::kSuccess : kPost.error;
    // The result of extractId is ignored: a body without "Id" leaves the status at success, unlike
    // sendForTaskId.
    if (succeeded && taskId != nullptr && completion.response) {
        redfish_text::extractId(completion.response.get(), taskId, QUARN_NAME_SIZE);
    }
    return completion;
}

Completion postWaiting(const ResourcePath &path, const char *jsonBody, redfishPayload **response)
{
    Completion completion = send(kPost, path, jsonBody);
    // The copy is made only after a success with a body and a place to put it. Otherwise *response
    // is left as it was.
    if (completion.status == status::kSuccess && response != nullptr && completion.response) {
        // duplicatePayload's status replaces the success. A copy that cannot be made therefore
        // fails the call even though the POST itself succeeded.
        completion.status = duplicatePayload(completion.response.get(), response);
    }
    return completion;
}

}  // namespace quarn::redfish_write

// PATCH: one string property at once, or a whole JSON body with a wait for the answer.
using quarn::redfish_write::kPatch;

QuarnStatus Quarnlib_RedfishPatch(const char *path, const char *propertyName, const char *value)
{
    QUARN_EXPORTED_CALL();
    // path converts to a ResourcePath. Only the status leaves the library; the response, exchange,
    // token and location are released here.
    return quarn::redfish_write::patchProperty(path, propertyName, value).status;
}

QuarnStatus Quarnlib_RedfishPatchAsync(const char *path, const char *jsonBody, char *taskId)
{
    QUARN_EXPORTED_CALL();
    // The caller's taskId buffer must hold QUARN_NAME_SIZE bytes, as sendForTaskId writes up to
    // that many.
    return quarn::redfish_write::sendForTaskId(kPatch, path, jsonBody, taskId).status;
}

// POST: at once (actions such as resets), or with a wait that can hand back
// a copy of the answer.
QuarnStatus Quarnlib_RedfishPost(const char *path, const char *jsonBody, char *taskId)
{
    QUARN_EXPORTED_CALL();
    // A null jsonBody is sent as an empty body by post().
    return quarn::redfish_write::post(path, jsonBody, taskId).status;
}

QuarnStatus Quarnlib_RedfishPostAsync(const char *path, const char *jsonBody, redfishPayload **response)
{
    QUARN_EXPORTED_CALL();
    // On success with a body, *response receives a detached copy that the caller releases with
    // Quarnlib_RedfishPayloadFree.
    return quarn::redfish_write::postWaiting(path, jsonBody, response).status;
}

// DELETE: at once, or with a wait for the answer and the task it started.
using quarn::redfish_write::kDelete;

QuarnStatus Quarnlib_RedfishDelete(const char *path)
{
    QUARN_EXPORTED_CALL();
    // This path fetches the target itself, without open() or send(). It skips their body and
    // empty-URI checks and the callback-style failure line.
    const quarn::Fetched fetched = quarn::fetch("openTarget", kDelete.target, path);
    if (!fetched) {
        return kDelete.sendFailed;
    }
    const redfish::Outcome outcome = quarn::redfish_write::writeTo(kDelete, *fetched.payload, nullptr);
    // Nothing here goes through completed(), so the exchange is noted directly.
    quarn::redfish_exchange::note(outcome.exchange);
    if (!outcome.success) {
        QUARN_LOG_DETAIL(outcome.exchange.failureDetail(), "DELETE: Failed to delete payload");
        return kDelete.error;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishDeleteAsync(const char *path, char *taskId)
{
    QUARN_EXPORTED_CALL();
    // No body is passed; send() would ignore one for DELETE anyway.
    return quarn::redfish_write::sendForTaskId(kDelete, path, nullptr, taskId).status;
}

// Completion callbacks for outside callers' own wait contexts.
void Quarnlib_RedfishPatchPayloadCB(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    QUARN_EXPORTED_CALL();
    // Only failures are logged. The success flag and status go on unchanged to the waiting
    // context.
    if (!success) {
        QUARN_LOG("Quarnlib_RedfishPatchPayloadCB status: %s (%u)\n", "Failed!", static_cast<unsigned>(httpStatus));
    }
    // context must point to the RedfishAsyncCtx the waiter registered; it is cast back without a
    // check.
    quarn::redfish_wait::complete(static_cast<RedfishAsyncCtx *>(context), success, httpStatus, payload);
}

void Quarnlib_RedfishPostPayloadCB(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    QUARN_EXPORTED_CALL();
    if (!success) {
        QUARN_LOG("Quarnlib_RedfishPostPayloadCB status: %s (%u)\n", "Failed!", static_cast<unsigned>(httpStatus));
    }
    quarn::redfish_wait::complete(static_cast<RedfishAsyncCtx *>(context), success, httpStatus, payload);
}

void Quarnlib_RedfishDeletePayloadCB(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    QUARN_EXPORTED_CALL();
    // BMCs confirm a deletion with 200, 202 or 204; 65534 is a 200 whose body
    // could not be read, which still confirms it.
    constexpr uint16_t kUnreadableBody = 65534;
    // For example, 204 and 65534 both give deleted true, while 404 gives false whatever success
    // said. deleted, not success, is what the waiter receives.
    const bool deleted = (httpStatus >= 200 && httpStatus <= 299) || httpStatus == kUnreadableBody;
    if (!deleted) {
        QUARN_LOG("Quarnlib_RedfishDeletePayloadCB status: %s (%u) overrideSuccess: %s \n",
                  success ? "Success" : "Failed!", static_cast<unsigned>(httpStatus), "Failed!");
    }
    quarn::redfish_wait::complete(static_cast<RedfishAsyncCtx *>(context), deleted, httpStatus, payload);
}

QuarnStatus quarn::redfish_write::duplicatePayload(const redfishPayload *source, redfishPayload **copy)
{
    // Both pointers are checked first, so a null input returns kInvalidInput before anything is
    // allocated.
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
        // The JSON is rendered to text and parsed back, so the copy's JSON value shares nothing
        // with the source's.
        quarn::CString text(redfish::getPayloadBody(source));
        if (!text) {
            QUARN_LOG("Empty redfish payload content.");
            return quarn::status::kJsonParse;
        }
        json_error_t error;
        // A text that does not parse back fails with kJsonParse. The parser's message is logged.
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
        // The length is set only after the bytes are in place, so contentLength never describes
        // content that was not copied.
        duplicate->contentLength = source->contentLength;
    }
    if (source->contentType != nullptr) {
        // A missing contentType stays null in the copy. A failed strdup frees everything copied so
        // far through the owning pointer.
        duplicate->contentType = strdup(source->contentType);
        if (duplicate->contentType == nullptr) {
            QUARN_LOG("Failed to allocate mem. for payload content.");
            return quarn::status::kNoMemory;
        }
    }
    *copy = duplicate.release();
    // Ownership passed to *copy on the line above. From here on the caller must free it with
    // cleanupPayload.
    return quarn::status::kSuccess;
}

void Quarnlib_RedfishPayloadFree(redfishPayload *payload)
{
    QUARN_EXPORTED_CALL();
    // This is the release for copies handed out by Quarnlib_RedfishPostAsync, since they are built
    // with the same allocators as any payload.
    redfish::cleanupPayload(payload);
}
