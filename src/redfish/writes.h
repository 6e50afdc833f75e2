// SPDX-License-Identifier: Apache-2.0
// Redfish writes: the stages every write goes through (fresh service, target
// read by a GET of a path or taken as it is for a plain URI, body, the one
// exchange), each method one row of data.
#pragma once

#include <cstdint>
#include <string>

#include "redfish/client/client.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace quarn::redfish_write {

struct Method {
    const char *name;          // "PATCH": the first word of every message
    redfish::Method client;
    const char *startName;     // what a write that cannot start is said to have failed to invoke
    const char *callbackName;  // the completion callback whose line a failed answer logs
    QuarnStatus sendFailed;    // service, target or body failed
    QuarnStatus error;         // the answer failed or did not come
    ReadRow target;            // how the target is read, and what its failures say
};

extern const Method kPatch;
extern const Method kPost;
extern const Method kDelete;

// The service and the target resource, read by a GET for the path syntax,
// taken as it is for a plain URI.
struct Target {
    ServicePtr service;
    PayloadPtr resource;
};

// What a write ended with.
struct Completion {
    QuarnStatus status = 0;            // 0, method.sendFailed or method.error
    PayloadPtr response;               // the answer's payload after success, if it had one
    redfish::ExchangeRecord exchange;  // how its last exchange ended
    std::string authToken;             // the answer's X-Auth-Token, if any
    std::string location;              // the answer's Location as sent, if any
    explicit operator bool() const { return status == 0; }
};

// The write of method to the target resource: DELETE counts any 2xx (also
// one whose body could not be read) as done. Logs nothing.
redfish::Outcome writeTo(const Method &method, const redfishPayload &target, const char *jsonBody);

// The waiting write on path: each failed stage logged as the waiting writes
// log it. keep, when given, receives the target and its open service for
// follow-up requests such as a clean-up.
Completion send(const Method &method, const ResourcePath &path, const char *jsonBody, Target *keep = nullptr);

// A waiting write whose answer may name a task: its "Id" goes into a 64-byte
// taskId buffer when a body came. A body without "Id" is the method's error.
Completion sendForTaskId(const Method &method, const ResourcePath &path, const char *jsonBody, char *taskId);

// PATCH {"<name>": "<value>"} at once: 0, 16 or 20.
Completion patchProperty(const ResourcePath &path, const char *propertyName, const char *value);
// POST at once: 0 for any 2xx; with taskId, the answer's "Id" if it has one.
Completion post(const ResourcePath &path, const char *jsonBody, char *taskId);
// The waiting POST, with a detached copy of the answer's body into *response.
Completion postWaiting(const ResourcePath &path, const char *jsonBody, redfishPayload **response);

// Makes a detached copy of source (its own JSON value, content bytes and
// content type; no service) into *copy. 0, 3 (no memory) or 37 (the JSON
// cannot be rendered or read back). The caller releases it with cleanupPayload.
QuarnStatus duplicatePayload(const redfishPayload *source, redfishPayload **copy);

// POSTs the session request at sessionsPath: the new session's id and its
// token, each into 64 bytes; a session left without them is closed again.
QuarnStatus openSession(const char *sessionsPath, const char *jsonBody, char *sessionId, char *token);

}  // namespace quarn::redfish_write

namespace quarn::redfish_task {

// The waiting POST whose answer may name a task: its "Id" into a 64-byte
// taskId. An answer with a body but no "Id" is the POST's error.
redfish_write::Completion postForTaskId(const char *path, const char *jsonBody, char *taskId);

// A task's TaskStatus and TaskState, each into 64 bytes.
QuarnStatus readTaskStatus(const char *taskId, char *taskStatus, char *taskState);
// The same, else the job of that id (JobStatus, JobState); and the first message.
QuarnStatus readTaskOrJobStatus(const char *taskId, char *taskStatus, char *taskState, char *message);
// A system's BootProgress LastState and OemLastState, each into 64 bytes.
QuarnStatus readBootProgress(const char *systemId, char *lastState, char *oemLastState);

}  // namespace quarn::redfish_task

namespace quarn::redfish_collection {

// Deletes the member of the collection whose "Id" is id.
redfish_write::Completion deleteMember(const char *collectionPath, const char *id);
// Deletes a Redfish session the library opened.
redfish_write::Completion deleteSession(const char *sessionId);

}  // namespace quarn::redfish_collection
