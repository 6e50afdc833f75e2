// SPDX-License-Identifier: Apache-2.0
// Reads and writes. Every request runs on the calling thread; the asynchronous
// forms call their callback before they return.
#include <functional>
#include <string>

#include "redfish/client/client.h"
#include "redfish/client/expanded_collection.h"
#include "redfish/client/exchange_record.h"
#include "redfish/client/patch_refusal.h"
#include "redfish/client/path.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/service.h"
#include "redfish/client/transport.h"

namespace redfish {
namespace {

// The payload leaves the outcome by release, so the outcome no longer frees it and the callback
// takes it over; a failed outcome without a payload passes nullptr.
void deliver(Outcome outcome, AsyncCallback cb, void *context)
{
    cb(outcome.success, outcome.status, outcome.payload.release(), context);
}

// One write as send needs it. A false hasBody sends no body at all, unlike an empty one. patched
// is not owned: it must outlive the send, and only a PATCH sets it, so only a PATCH has its 2xx
// answer checked.
struct Write {
    const char *method;
    std::string uri;
    bool hasBody = false;
    std::string body;
    json_t *patched = nullptr;  // a PATCH's body, to judge its 2xx answer by
};

// One write's exchange. A 2xx that refuses a property the PATCH set did not
// do what was asked: it fails, with the BMC's message in the record.
Outcome send(Service &service, const Write &write)
{
    Outcome outcome = exchange(service, write.method, write.uri, write.hasBody ? &write.body : nullptr);
    // An answer without a payload, such as one with no body, is not checked and keeps its success.
    if (write.patched == nullptr || !outcome.success || !outcome.payload) {
        return outcome;
    }
    // An empty string means the answer refused nothing the PATCH set.
    std::string refusal = patchRefusal(write.patched, outcome.payload->json);
    if (!refusal.empty()) {
        outcome.success = false;
        recordRefusal(std::move(refusal));
    }
    return outcome;
}

bool startWrite(redfishPayload *target, Write write, AsyncCallback cb, void *context)
{
    // A false return means no request was made and the callback was never called.
    if (target == nullptr || target->service == nullptr || cb == nullptr || write.uri.empty()) {
        return false;
    }
    // The target may be released inside the callback.
    Service *service = target->service;
    // The pointer is copied out first and held, so the service outlives the callback even if it
    // drops the last payload; the release after it may then be the one that deletes it.
    service->retain();
    deliver(send(*service, write), cb, context);
    service->release();
    return true;
}

// Gives empty both for a null body and when rendering fails, and the asynchronous writes refuse an
// empty body. The rendered text is freed once it is copied.
std::string renderBody(redfishPayload *body)
{
    if (body == nullptr) {
        return {};
    }
    char *text = getPayloadBody(body);
    if (text == nullptr) {
        return {};
    }
    std::string rendered(text);
    std::free(text);
    return rendered;
}

// A missing target or service, or an empty URI, sends nothing and reports the default outcome. The
// report is filled whenever one is given.
Outcome writeNow(redfishPayload *target, Write write, WriteOutcome *report)
{
    Outcome outcome;
    if (target != nullptr && target->service != nullptr && !write.uri.empty()) {
        outcome = send(*target->service, write);
    }
    if (report != nullptr) {
        report->success = outcome.success;
        report->httpStatus = outcome.status;
        report->authToken = outcome.authToken;
        report->location = outcome.location;
    }
    return outcome;
}

}  // namespace

// Options are ignored and the path must start at '/'. On true the callback has already run; on
// false it never runs.
bool getPayloadByPathAsync(Service *service, const char *path, const AsyncOptions * /*options*/,
                           AsyncCallback cb, void *context)
{
    if (service == nullptr || path == nullptr || path[0] != '/' || cb == nullptr) {
        return false;
    }
    auto steps = parsePath(path);
    if (!steps) {
        return false;
    }
    service->retain();  // the creator may release it inside the callback
    deliver(resolveFromRoot(*service, *steps), cb, context);
    service->release();
    return true;
}

// The collection is read through ahead, then its members are GETted together before the callback
// runs. So GETs of those members made while ahead lasts take the kept answers. Members that
// read.kept() already holds, such as ones that came inside an expanded collection, are skipped.
bool getCollectionByPathAsync(Service *service, const char *path, ReadAhead &ahead, AsyncCallback cb,
                              void *context)
{
    if (service == nullptr || path == nullptr || path[0] != '/' || cb == nullptr) {
        return false;
    }
    auto steps = parsePath(path);
    if (!steps) {
        return false;
    }
    service->retain();
    CollectionRead read(*service, ahead);
    Outcome outcome = resolveFromRoot(*service, *steps, std::ref(read));
    if (outcome.success && outcome.payload) {
        std::vector<std::string> members;
        size_t index = 0;
        json_t *member = nullptr;
        json_array_foreach(json_object_get(outcome.payload->json, kMembers), index, member)
        {
            // Entries without a link give nullptr and are left out.
            if (const char *uri = linkUri(member); uri != nullptr && read.kept().count(uri) == 0) {
                members.emplace_back(uri);
            }
        }
        ahead.fetch(members);
    }
    deliver(std::move(outcome), cb, context);
    service->release();
    return true;
}

redfishPayload *getPayloadForPathString(redfishPayload *payload, const char *relativePath)
{
    // Only relative paths are taken. GETs needed for links below the payload go through the
    // payload's service.
    if (payload == nullptr || relativePath == nullptr || relativePath[0] == '/') {
        return nullptr;
    }
    auto steps = parsePath(relativePath);
    if (!steps) {
        return nullptr;
    }
    Outcome outcome = resolveBelow(payload->service, payload->json, *steps);
    return outcome.success ? outcome.payload.release() : nullptr;
}

redfishPayload *getPayloadByIndex(redfishPayload *payload, size_t index)
{
    if (payload == nullptr) {
        return nullptr;
    }
    // The index is resolved as a one-step path through the same resolver.
    PathStep step;
    step.selector = PathStep::Selector::Index;
    step.index = index;
    Outcome outcome = resolveBelow(payload->service, payload->json, {step});
    return outcome.success ? outcome.payload.release() : nullptr;
}

redfishPayload *patchPayloadStringProperty(redfishPayload *target, const char *name, const char *value,
                                           WriteOutcome *report)
{
    // The report is cleared first, so every early return leaves it at its defaults.
    if (report != nullptr) {
        *report = WriteOutcome{};
    }
    if (name == nullptr || value == nullptr) {
        return nullptr;
    }
    // The body is {name: value}. It stays alive until the function returns, so it can be the
    // patched JSON the answer is judged by.
    quarn::JsonRef body = quarn::JsonRef::adopt(json_object());
    if (!body || json_object_set_new(body.get(), name, json_string(value)) != 0) {
        return nullptr;
    }
    char *text = json_dumps(body.get(), JSON_COMPACT);
    if (text == nullptr) {
        return nullptr;
    }
    // The Write holds its own copy of the text, which is why the text can be freed right away.
    Write write{"PATCH", targetUri(target), true, text, body.get()};
    std::free(text);
    Outcome outcome = writeNow(target, std::move(write), report);
    return outcome.success ? outcome.payload.release() : nullptr;
}

redfishPayload *postContentToPayload(redfishPayload *target, const char *content, size_t length,
                                     const char *contentType, WriteOutcome *report)
{
    if (report != nullptr) {
        *report = WriteOutcome{};
    }
    if (content == nullptr) {
        return nullptr;
    }
    const std::string text(content, length);
    // A null content type counts as JSON. The match is by prefix, so "application/json;
    // charset=utf-8" passes.
    const bool json = contentType == nullptr || std::string(contentType).rfind("application/json", 0) == 0;
    if (!json) {
        return nullptr;  // only JSON bodies are sent
    }
    // Parsing only checks the content; the original text is what gets sent.
    quarn::JsonRef parsed = quarn::JsonRef::adopt(json_loadb(text.data(), text.size(), 0, nullptr));
    if (!parsed) {
        return nullptr;
    }
    Outcome outcome = writeNow(target, Write{"POST", targetUri(target), true, text}, report);
    return outcome.success ? outcome.payload.release() : nullptr;
}

bool deletePayload(redfishPayload *target, WriteOutcome *report)
{
    if (report != nullptr) {
        *report = WriteOutcome{};
    }
    return writeNow(target, Write{"DELETE", targetUri(target), false, {}}, report).success;
}

bool patchPayloadAsync(redfishPayload *target, redfishPayload *body, const AsyncOptions * /*options*/,
                       AsyncCallback cb, void *context)
{
    if (body == nullptr) {
        return false;
    }
    // The body's JSON is the patched one, so a 2xx answer that refuses a property fails.
    Write write{"PATCH", targetUri(target), true, renderBody(body), body->json};
    return !write.body.empty() && startWrite(target, std::move(write), cb, context);
}

bool postPayloadAsync(redfishPayload *target, redfishPayload *body, const AsyncOptions * /*options*/,
                      AsyncCallback cb, void *context)
{
    if (body == nullptr) {
        return false;
    }
    // No patched JSON is given, so a POST's 2xx answer is taken as it is.
    Write write{"POST", targetUri(target), true, renderBody(body)};
    return !write.body.empty() && startWrite(target, std::move(write), cb, context);
}

bool deletePayloadAsync(redfishPayload *target, const AsyncOptions * /*options*/, AsyncCallback cb,
                        void *context)
{
    return startWrite(target, Write{"DELETE", targetUri(target), false, {}}, cb, context);
}

}  // namespace redfish
