// SPDX-License-Identifier: Apache-2.0
// Redfish writes: the stages every write goes through (fresh service, target
// read by a GET of a path or taken as it is for a plain URI, body, start,
// wait for the callback), each method one row of data.
#pragma once

#include <cstdint>

#include "redfish/client/client.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace quarn::redfish_write {

using StartFunction = bool (*)(redfishPayload *target, redfishPayload *body, redfish::AsyncCallback cb,
                               void *context);

struct Method {
    const char *name;            // "PATCH": the first word of every message
    const char *startName;       // the client call named in the start message
    QuarnStatus sendFailed;      // service, target, body or start failed
    QuarnStatus error;           // the answer failed or did not come
    bool hasBody;
    redfish::AsyncCallback callback;
    StartFunction start;
    ReadRow target;              // how the target is read, and what its failures say
};

extern const Method kPatch;
extern const Method kPost;
extern const Method kDelete;

enum class Result { NotStarted, Failed, Succeeded };

struct Answer {
    Result result = Result::NotStarted;
    PayloadPtr response;  // only with Succeeded, and then it may still be empty (2xx without body)
};

// Starts the method on target and waits for its callback. Logs nothing: the
// caller knows what the failure means for it.
Answer startAndWait(const Method &method, redfishPayload *target, redfishPayload *body);

// The first two stages, shared with the immediate writes: the service, and
// the target resource, read by a GET for the path syntax, taken as it is for
// a plain URI. Logs the failed stage and returns false (the method's send failure).
struct Target {
    ServicePtr service;
    PayloadPtr resource;
};
bool openTarget(const Method &method, const ResourcePath &path, Target &target);

struct Completion {
    QuarnStatus status = 0;  // 0, method.sendFailed or method.error
    PayloadPtr response;     // the answer's payload after success, if it had one
};

// The whole waiting write on path; logs each failed stage.
Completion send(const Method &method, const ResourcePath &path, const char *jsonBody);

// The same stages for a POST whose answer's headers matter (X-Auth-Token,
// Location): run synchronously, the headers land in outcome. The target's
// service stays open in target for follow-up requests such as a clean-up.
Completion sendKeepingHeaders(const ResourcePath &path, const char *jsonBody, Target &target,
                              redfish::WriteOutcome &outcome);

// A waiting write whose answer may name a task: its "Id" goes into a 64-byte
// taskId buffer when a body came. A body without "Id" is the method's error.
QuarnStatus sendForTaskId(const Method &method, const ResourcePath &path, const char *jsonBody, char *taskId);


}  // namespace quarn::redfish_write

// Quarnlib_RedfishPatch and Quarnlib_RedfishPost of a path built in code
// (or a caller's text); they log as the exported ones, being them.
QuarnStatus Quarnlib_RedfishPatch(const quarn::ResourcePath &path, const char *propertyName, const char *value);
QuarnStatus Quarnlib_RedfishPost(const quarn::ResourcePath &path, const char *jsonBody, char *taskId);

// Makes a detached copy of source (its own JSON value, content bytes and
// content type; no service) into *copy. 0, 3 (no memory) or 37 (the JSON
// cannot be rendered or read back). The caller releases it with cleanupPayload.
QuarnStatus Quarnlib_RedfishPayloadDup(redfishPayload *source, redfishPayload **copy);
